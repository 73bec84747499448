#pragma once
// Writing author text and style values into Typst source so that they stay what they are: text
// in markup never becomes markup (nor smart quotes, dashes or ellipses: the author's characters
// are printed as typed), a value in a string literal never ends the literal.

#include <string>
#include <string_view>

namespace folio::exporting::typst {

/// Appends `text` as Typst markup that reads back as exactly that text. `atLineStart` says the
/// text may begin a line, where "- ", "+ ", "= ", "/ " and "1. " would open a list, a heading or
/// a term. ASCII line feeds, carriage returns and tabs become spaces.
/// `afterExpression` says the text directly follows an embedded expression ("#strong[…]"),
/// which a leading "(", "." or ";" would continue or end.
void appendMarkupText(std::string& out, std::string_view text, bool atLineStart = true,
                      bool afterExpression = false);
std::string escapeMarkup(std::string_view text);

/// The body of a Typst string literal (without the quotes).
std::string escapeString(std::string_view text);
/// `text` as a complete Typst string literal, quotes included.
std::string typstString(std::string_view text);

/// A CSS font-family value as a Typst font list: `"Name"` or `("A", "B")`; the three generic
/// families become their fixed fallback lists.
std::string cssFontToTypst(std::string_view family);

/// A CSS font weight as a quoted Typst weight.
std::string cssWeightToTypst(std::string_view weight);

/// `value` with exactly `decimals` decimals.
std::string fixed(double value, int decimals);
/// The shortest decimal form that reads back as `value` ("1", "1.5").
std::string shortest(double value);

/// The whole trimmed string read as a finite number.
bool parseNumber(std::string_view text, double& value);

/// Unicode upper and lower case (root locale).
std::string upperCase(std::string_view text);
std::string lowerCase(std::string_view text);

} // namespace folio::exporting::typst
