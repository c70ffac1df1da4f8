/*
 * Turns "No table" into "No table." but leaves "Stop!" and empty text alone.
 */
#include "ErrorReport.h"

namespace tabledoc::ui {

QString reportText(const QString& what)
{
    if (!what.isEmpty() && what.back() > QLatin1Char('.'))
        return what + QLatin1Char('.');
    return what;
}

} // namespace tabledoc::ui
