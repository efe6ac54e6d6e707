/*
 * Holds one editor between its close and the map's click: start takes it over, and next asks the
 * map for a pick through BeginPick or deletes the editor once nothing is asked.
 */
#include "workspace/MapPick.h"

namespace tavo {

void MapPickProtocol::start(std::unique_ptr<PickingEditor> editor, PickRequest request)
{
    m_editor = std::move(editor);
    next(request);
}

void MapPickProtocol::next(PickRequest r)
{
    m_request = m_editor ? r : PickRequest::None;
    if (m_request == PickRequest::None) {
        m_editor.reset();  // done: the editor is deleted
        return;
    }
    if (BeginPick) BeginPick(m_request);
}

void MapPickProtocol::pointPicked(double x, double y)
{
    if (!waiting()) return;
    const PickRequest picked = m_request;
    // The request is cleared before resume, so waiting() is false while the editor shows again,
    // and a click or Esc at that moment is ignored.
    m_request = PickRequest::None;
    next(m_editor->resume(picked, x, y));
}

bool MapPickProtocol::close()
{
    if (m_editor && !m_editor->mayClose()) return false;
    drop();
    return true;
}

void MapPickProtocol::drop()
{
    m_request = PickRequest::None;
    m_editor.reset();
}

void MapPickProtocol::cancelled()
{
    if (!waiting()) return;
    m_request = PickRequest::None;
    next(m_editor->resumeWithoutPoint());
}

}  // namespace tavo
