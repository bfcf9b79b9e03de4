/*
 * Builds a form from a proposed choice and reads the result back from the same widgets, which hold
 * the path, encoding and line breaks while the box is open. The combo entries carry their enum
 * values as item data, stored as int by the constructor and cast back in Choice, so the labels
 * play no part in the result. Browse writes a picked file into the path field, whose change signal
 * in turn switches the save button on or off.
 */
#include "app/SaveAsDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/QtDialogs.h"
#include "app/TextBinding.h"

namespace app {

SaveAsDialog::SaveAsDialog(const workspace::SaveAsChoice& proposed, const QString& folder, QWidget* parent)
    : QDialog(parent), m_folder(folder), m_path(new QLineEdit(ToQString(proposed.path), this)),
      m_encoding(new QComboBox(this)), m_lineBreaks(new QComboBox(this))
{
    setWindowTitle(ToQString(u"另存为"));
    m_path->setObjectName(QStringLiteral("saveAsPath"));
    m_path->setMinimumWidth(m_path->fontMetrics().averageCharWidth() * 60);
    m_encoding->setObjectName(QStringLiteral("saveAsEncoding"));
    m_lineBreaks->setObjectName(QStringLiteral("saveAsLineBreaks"));
    for (const util::EncodingInfo& info : util::Encodings()) {
        m_encoding->addItem(ToQString(info.label), static_cast<int>(info.encoding));
        // An empty combo box selects the first item added to it, so a proposed encoding that the
        // list lacks leaves the first entry chosen.
        if (info.encoding == proposed.encoding)
            m_encoding->setCurrentIndex(m_encoding->count() - 1);
    }
    m_lineBreaks->addItem(ToQString(u"CR LF (Windows)"), static_cast<int>(workspace::LineBreakForm::CrLf));
    m_lineBreaks->addItem(ToQString(u"LF (Unix)"), static_cast<int>(workspace::LineBreakForm::Lf));
    // The indexes follow the order of the two addItem calls above: 0 is CR LF, 1 is LF. A proposal
    // that is not Lf shows as CR LF.
    m_lineBreaks->setCurrentIndex(proposed.lineBreaks == workspace::LineBreakForm::Lf ? 1 : 0);

    auto* browse = new QPushButton(ToQString(u"浏览(&B)…"), this);
    browse->setObjectName(QStringLiteral("saveAsBrowse"));
    connect(browse, &QPushButton::clicked, this, &SaveAsDialog::Browse);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(m_path, 1);
    pathRow->addWidget(browse);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(ToQString(u"保存(&S)"));
    buttons->button(QDialogButtonBox::Cancel)->setText(ToQString(u"取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    const auto enableSave = [buttons, this] {
        buttons->button(QDialogButtonBox::Ok)->setEnabled(!m_path->text().isEmpty());
    };
    connect(m_path, &QLineEdit::textChanged, this, enableSave);
    // The path was set before the signal was connected, so the button's first state has to be
    // worked out by hand.
    enableSave();

    auto* form = new QFormLayout(this);
    auto* pathLabel = new QLabel(ToQString(u"文件名(&F)："), this);
    pathLabel->setBuddy(m_path);  // the row is a layout, which takes no mnemonic of its own
    form->addRow(pathLabel, pathRow);
    form->addRow(ToQString(u"编码(&E)："), m_encoding);
    form->addRow(ToQString(u"换行符(&L)："), m_lineBreaks);
    form->addRow(buttons);
}

workspace::SaveAsChoice SaveAsDialog::Choice() const
{
    QString path = m_path->text();
    // A relative name is resolved against the process's working directory, not m_folder: in
    // /home/u, notes.txt becomes /home/u/notes.txt. An empty field stays empty instead of turning
    // into a folder path.
    if (!path.isEmpty())
        path = QFileInfo(path).absoluteFilePath();
    return {ToU16String(path), static_cast<util::Encoding>(m_encoding->currentData().toInt()),
            static_cast<workspace::LineBreakForm>(m_lineBreaks->currentData().toInt())};
}

void SaveAsDialog::Browse()
{
    const QString start = m_path->text().isEmpty() ? m_folder : m_path->text();
    // The overwrite question comes after the box, from the window, once the file is final.
    const QString path =
        QFileDialog::getSaveFileName(this, ToQString(u"另存为"), start, AllFilesFilter(), nullptr,
                                     QFileDialog::DontConfirmOverwrite | QFileDialog::HideNameFilterDetails);
    // A cancelled file box returns an empty string, and the path typed before is then kept.
    if (!path.isEmpty())
        m_path->setText(path);
}

}  // namespace app
