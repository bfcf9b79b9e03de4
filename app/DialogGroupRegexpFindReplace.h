#pragma once
// The regular-expression page "正则表达式": a pattern, a replacement format, Find and Replace.

#include "app/CommandPage.h"

class QLineEdit;

class CDialogGroupRegexpFindReplace : public app::CommandPage {
public:
    CDialogGroupRegexpFindReplace(workspace::IMainWindow& window, QWidget* parent);

private:
    void OnFind();
    void OnReplace();

    QLineEdit* m_pattern = nullptr;
    QLineEdit* m_format = nullptr;
};
