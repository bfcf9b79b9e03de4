#include "workspace/HeadlessEdit.h"

namespace workspace {

void HeadlessEdit::SelectAll()
{
    start = 0;
    end = text ? text->size() : 0;
}

}  // namespace workspace
