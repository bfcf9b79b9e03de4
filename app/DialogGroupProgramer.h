#pragma once
// The Programmer page "程序员": the "C/C++" and "Java" groups of code generators.

#include "app/CommandPage.h"

class CDialogGroupProgramer : public app::CommandPage {
public:
    CDialogGroupProgramer(const workspace::PageInfo& page, workspace::IMainWindow& window, QWidget* parent);
};
