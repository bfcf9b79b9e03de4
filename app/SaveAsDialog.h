#pragma once
// The 另存为 box: the file (typed, or chosen with 浏览…), its encoding and its line breaks.

#include <QDialog>

#include <optional>

#include "workspace/MainWindow.h"

class QComboBox;
class QLineEdit;

namespace app {

class SaveAsDialog : public QDialog {
public:
    // Filled with proposed; folder is where 浏览… opens when the path names none.
    SaveAsDialog(const workspace::SaveAsChoice& proposed, const QString& folder, QWidget* parent);

    // What the box holds now.
    workspace::SaveAsChoice Choice() const;

private:
    void Browse();

    QString m_folder;
    QLineEdit* m_path;
    QComboBox* m_encoding;
    QComboBox* m_lineBreaks;
};

}  // namespace app
