// The application's general error report: how a failure's text is worded for the user.
#pragma once

#include <QString>

namespace tabledoc::ui {

/// The application's title: the program's name and the caption of the general error report.
inline constexpr const char* ApplicationTitle = "tabledoc";

/// The text the general error report shows for a failure's own text: a period is added when
/// the text ends in a character that sorts after the period, so sentences read as sentences.
QString reportText(const QString& what);

} // namespace tabledoc::ui
