/*
 * Sorts drags by the local files they carry and takes single files for a target widget.
 * FileDropTarget watches the widget's events, asks its handlers whether a file is welcome and
 * passes the path on after the drop. DroppedFileDialogs can then answer one open-file question
 * with such a path.
 */
#include "app/FileDrop.h"

#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <algorithm>

namespace app {

DraggedFiles ClassifyDrag(const QMimeData* mime, QString* path)
{
    if (!mime || !mime->hasUrls())
        return DraggedFiles::None;
    const QList<QUrl> urls = mime->urls();
    if (std::none_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); }))
        return DraggedFiles::None;
    if (urls.size() != 1)
        return DraggedFiles::Several;
    if (path)
        *path = urls.front().toLocalFile();
    return DraggedFiles::One;
}

std::u16string DroppedFileDialogs::AskOpenFile()
{
    if (!m_droppedFile)
        return m_dialogs.AskOpenFile();
    std::u16string path = std::move(*m_droppedFile);
    // Moving the string out leaves the optional engaged, so without this reset the next question
    // would be answered too.
    m_droppedFile.reset();
    return path;
}

FileDropTarget::FileDropTarget(QWidget* target, Handlers handlers) : QObject(target), m_handlers(std::move(handlers))
{
    target->setAcceptDrops(true);
    target->installEventFilter(this);
}

void FileDropTarget::Hover(bool hovering)
{
    // Drag moves arrive repeatedly; the handler hears only of changes.
    if (hovering != m_hovering && m_handlers.hover)
        m_handlers.hover(hovering);
    m_hovering = hovering;
}

bool FileDropTarget::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::DragLeave) {
        Hover(false);
        return false;  // the target clears what it showed for a drag of its own kind
    }
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QObject::eventFilter(watched, event);

    auto* drop = static_cast<QDropEvent*>(event);
    QString path;
    const DraggedFiles files = ClassifyDrag(drop->mimeData(), &path);
    const bool busy = m_handlers.refuseAll();
    if (files == DraggedFiles::None && !busy)
        return false;
    // The order matters: accepts is asked only when exactly one file is dragged, so path is always
    // filled in by then.
    if (busy || files == DraggedFiles::Several || !m_handlers.accepts(path)) {
        // Not taken, and not the target's either: the cursor says so.
        drop->ignore();
        Hover(false);
        return true;
    }
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    if (type != QEvent::Drop) {
        Hover(true);
        return true;
    }
    Hover(false);
    // The lambda holds its own copy of path, and with this as context it does not run once the
    // filter is destroyed.
    QTimer::singleShot(0, this, [this, path] { m_handlers.dropped(path); });
    return true;
}

}  // namespace app
