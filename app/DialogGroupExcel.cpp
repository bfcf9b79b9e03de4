/*
 * Builds a command page and lets the inherited AddButtons fill it.
 */
#include "app/DialogGroupExcel.h"

CDialogGroupExcel::CDialogGroupExcel(const workspace::PageInfo& page, workspace::IMainWindow& window, QWidget* parent)
    : CommandPage(page, window, parent)
{
    AddButtons();
}
