#include "shell/window/solvane_doc.h"

#include "resources/command_ids.h"
#include "core/frame/prompts.h"

#include <QStringList>

namespace solvane {

CSolvaneDoc::CSolvaneDoc() {
    auto strings = shellString(kStrDocumentTemplate).value_or("Solvane");
    fields_ = QString::fromStdString(strings).split(QLatin1Char('\n'));
}

QString CSolvaneDoc::field(int index) const {
    return index < fields_.size() ? fields_.at(index) : QString();
}

} // namespace solvane
