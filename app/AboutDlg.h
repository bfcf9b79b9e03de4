#pragma once
// The About box "关于 OrviTools": the icon, the program's name and version, the maker's web
// address and an OK button.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class CAboutDlg : public QDialog {
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    QLabel* VersionLabel() const { return m_version; }
    QLineEdit* WebAddress() const { return m_webAddress; }
    QPushButton* OkButton() const { return m_ok; }

private:
    QLabel* m_version = nullptr;
    QLineEdit* m_webAddress = nullptr;
    QPushButton* m_ok = nullptr;
};
