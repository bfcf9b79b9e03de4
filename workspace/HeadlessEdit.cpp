/*
 * Selects the whole attached text, or nothing when none is attached.
 */
#include "workspace/HeadlessEdit.h"

namespace workspace {

void HeadlessEdit::SelectAll()
{
    m_start = 0;
    m_end = m_text ? m_text->size() : 0;
}

}  // namespace workspace
