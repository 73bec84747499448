#pragma once
// The events the core and the host send to the page. Emitters name them from this table and the
// page's typed bridge is generated from it, so the page cannot listen for an event nobody sends
// or read a payload of another shape than the one sent.

#include <array>
#include <string_view>

namespace folio::app {

/// One event: its name on the wire and the TypeScript type of its payload in the page's bridge
/// types (a primitive, or a type declared in ui/src/bridge/types.ts).
struct EventSpec {
  std::string_view name;
  std::string_view payload;
};

namespace events {

/// What an edit changed, with the patch the page's mirror applies.
inline constexpr EventSpec kEditorChanged{"editorStore.changed", "EditorChangePayload"};
/// The persistence state as a whole, after any change of it.
inline constexpr EventSpec kPersistenceChanged{"persistenceStore.changed", "PersistenceState"};
/// The snapshot store's state, with one scene's list when the change concerned a scene.
inline constexpr EventSpec kSnapshotsChanged{"snapshotStore.changed", "SnapshotStoreState"};
/// The style store as a whole.
inline constexpr EventSpec kStylesChanged{"styleStore.changed", "StyleStoreState"};
/// The find bar's state as a whole, after any change of it.
inline constexpr EventSpec kFindChanged{"findStore.changed", "FindState"};
/// The comment store's state as a whole, after any change of it.
inline constexpr EventSpec kCommentsChanged{"commentStore.changed", "CommentStoreState"};
/// The open series (or none) as a whole, after any change of it.
inline constexpr EventSpec kSeriesChanged{"seriesStore.changed", "SeriesState"};
/// The character store's state as a whole, after any change of it.
inline constexpr EventSpec kCharactersChanged{"characterStore.changed", "CharacterStoreState"};
/// The location store's state as a whole, after any change of it.
inline constexpr EventSpec kLocationsChanged{"locationStore.changed", "LocationStoreState"};
/// The notebook's state as a whole, after any change of it.
inline constexpr EventSpec kNotebookChanged{"notebookStore.changed", "NotebookState"};
/// The writing goals, the session and the sprint as a whole, with today's figures.
inline constexpr EventSpec kGoalsChanged{"goalsStore.changed", "GoalsState"};
/// The first-run welcome's state as a whole, after any change of it.
inline constexpr EventSpec kOnboardingChanged{"onboardingStore.changed", "OnboardingState"};
/// The proofreading panel's state as a whole, after any change of it.
inline constexpr EventSpec kProofreadChanged{"proofreadStore.changed", "ProofreadState"};
/// The spelling checker's state as a whole (findings capped per scene), after any change of it.
inline constexpr EventSpec kSpellCheckChanged{"spellCheckStore.changed", "SpellCheckState"};
/// The rewrite panel's state as a whole (operations, results, undo), after any change of it.
inline constexpr EventSpec kRewritesChanged{"rewriteStore.changed", "RewriteStoreState"};
/// Text of a running rewrite request as it streams in.
inline constexpr EventSpec kRewriteProgress{"rewriteStore.progress", "RewriteProgress"};
/// Every custom menu item's enabled state, by item id.
inline constexpr EventSpec kMenuState{"menu-state", "MenuEnabledState"};
/// A custom menu item was chosen: its id.
inline constexpr EventSpec kShellMenu{"shell-menu", "string"};
/// The window was asked to close; the page decides.
inline constexpr EventSpec kWindowCloseRequested{"window-close-requested", "null"};
/// The desktop's light or dark appearance changed.
inline constexpr EventSpec kColorScheme{"color-scheme", "ColorScheme"};

inline constexpr std::array kAll{
    kEditorChanged,    kPersistenceChanged, kSnapshotsChanged,     kStylesChanged,
    kMenuState,        kShellMenu,          kWindowCloseRequested, kColorScheme,
    kFindChanged,      kCommentsChanged,    kSeriesChanged,        kCharactersChanged,
    kLocationsChanged, kNotebookChanged,    kGoalsChanged,         kOnboardingChanged,
    kProofreadChanged, kSpellCheckChanged,  kRewritesChanged,      kRewriteProgress};

} // namespace events
} // namespace folio::app
