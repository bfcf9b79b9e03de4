/*
 * Builds a command page from its description; the inherited AddButtons creates its contents.
 */
#include "app/DialogGroupGeneral.h"

CDialogGroupGeneral::CDialogGroupGeneral(const workspace::PageInfo& page, workspace::IMainWindow& window,
                                         QWidget* parent)
    : CommandPage(page, window, parent)
{
    AddButtons();
}
