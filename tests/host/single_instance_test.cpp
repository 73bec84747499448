/*
 * Checks that a second SingleInstance with the same key hands its arguments to the first, and that
 * different keys never meet. Fresh UUIDs as keys keep the tests apart from each other and from a
 * running program.
 */
#include "qt_app.h"
#include "single_instance.h"

#include <QSignalSpy>
#include <QUuid>

#include <gtest/gtest.h>

using folio::host::SingleInstance;

TEST(SingleInstance, SecondLaunchHandsOverItsArguments) {
  qtApp();
  const QString key = QUuid::createUuid().toString();
  SingleInstance first(key);
  ASSERT_EQ(first.claim({}), SingleInstance::Outcome::Primary);
  QSignalSpy spy(&first, &SingleInstance::activated);

  // The second launch talks to the first from another thread, as another process would.
  SingleInstance::Outcome outcome{};
  std::thread second([&] {
    SingleInstance other(key);
    outcome = other.claim({"folioforge://auth/callback"});
  });
  // The first instance belongs to this thread, so its event loop has to turn while the other
  // claims. Reading `outcome` is sound only after the join.
  ASSERT_TRUE(spinUntil([&] { return spy.count() == 1; }));
  second.join();
  EXPECT_EQ(outcome, SingleInstance::Outcome::NotifiedRunningInstance);
  EXPECT_EQ(spy.at(0).at(0).toStringList(), QStringList{"folioforge://auth/callback"});
}

TEST(SingleInstance, DifferentDataFoldersDoNotMeet) {
  qtApp();
  SingleInstance a(QUuid::createUuid().toString());
  SingleInstance b(QUuid::createUuid().toString());
  EXPECT_NE(a.serverName(), b.serverName());
  EXPECT_EQ(a.claim({}), SingleInstance::Outcome::Primary);
  EXPECT_EQ(b.claim({}), SingleInstance::Outcome::Primary);
}
