#pragma once
// The document of the single-document window. The map lives in the data tree, so the
// document holds no data; it carries the document-template strings.

#include <QString>
#include <QStringList>

namespace solvane {

class CSolvaneDoc {
public:
    CSolvaneDoc();

    // From string 2: window title, document name, new-document type name, filter, extension,
    // registry type id, registry type name.
    QString windowTitle() const { return field(0); }
    QString documentName() const { return field(1); }
    QString typeName() const { return field(2); }
    QString registryTypeId() const { return field(5); }
    QString registryTypeName() const { return field(6); }

private:
    QString field(int index) const;
    QStringList fields_;
};

} // namespace solvane
