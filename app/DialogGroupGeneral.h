#pragma once
// The General page "常规": sixteen buttons in two rows of eight.

#include "app/CommandPage.h"

class CDialogGroupGeneral : public app::CommandPage {
public:
    CDialogGroupGeneral(const workspace::PageInfo& page, workspace::IMainWindow& window, QWidget* parent);
};
