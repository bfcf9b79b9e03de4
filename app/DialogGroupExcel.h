#pragma once
// The Excel page: one button that separates numbers from the text after them.

#include "app/CommandPage.h"

class CDialogGroupExcel : public app::CommandPage {
public:
    CDialogGroupExcel(const workspace::PageInfo& page, workspace::IMainWindow& window, QWidget* parent);
};
