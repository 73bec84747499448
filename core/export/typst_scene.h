#pragma once
// Preamble definitions for scene breaks, scene headers and the opening paragraph treatments.

#include "export/book_data.h"

#include <string>
#include <string_view>

namespace folio::exporting::typst {

/// The scene-break definition, drawing `ornamentId` when it is not empty, else the scene_break
/// style's ornament, else three outlined diamonds.
std::string sceneBreakDefinition(const BookData& book, std::string_view ornamentId = {});

void writeSceneHeaderDefinitions(std::string& out, const BookData& book);

/// True when the first_paragraph style asks for any opening treatment.
bool openingTreatmentsActive(const BookData& book);

/// opening-para(plain, body) and scene-opening-para(plain, body). `plain` is the paragraph's
/// text, from which the treatments rebuild it. `bodyLeading` is the body text's leading and
/// `textWidthPt` the text width of the trim size, both for sizing the drop cap.
void writeOpeningTreatments(std::string& out, const BookData& book, std::string_view bodyLeading,
                            double textWidthPt);

} // namespace folio::exporting::typst
