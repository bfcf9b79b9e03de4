#pragma once
// The regular-expression page "正则表达式": a pattern, a replacement format, Find and Replace.

#include "app/CommandPage.h"

class QLineEdit;

class CDialogGroupRegexpFindReplace : public app::CommandPage {
public:
    CDialogGroupRegexpFindReplace(const workspace::PageInfo& page, workspace::IMainWindow& window, QWidget* parent);

private:
    void OnFind();
    void OnReplace();

    // The page's two rows of the table.
    const workspace::OperationInfo& m_find;
    const workspace::OperationInfo& m_replace;
    QLineEdit* m_pattern = nullptr;
    QLineEdit* m_format = nullptr;
};
