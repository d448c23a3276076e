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

    // New and open: the map lives in the data tree, so neither reads or loads anything; open
    // only takes the chosen file's name for the window title.
    void newDocument();
    void openDocument(const QString& path);
    // The chosen file, empty for a new document.
    QString pathName() const { return pathName_; }
    // The frame's title: the window title, preceded by the opened file's name and " - ".
    QString frameTitle() const;

private:
    QString field(int index) const;
    QStringList fields_;
    QString pathName_;
};

} // namespace solvane
