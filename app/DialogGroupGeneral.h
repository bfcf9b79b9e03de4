#pragma once
// The General page "常规": sixteen buttons in two rows of eight.

#include "app/CommandPage.h"

class CDialogGroupGeneral : public app::CommandPage {
public:
    CDialogGroupGeneral(workspace::IMainWindow& window, QWidget* parent);
};
