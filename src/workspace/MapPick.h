#pragma once
// Picking a point on the map for an editor that waits for it: the editor
// closes with a request (a station's or a sample's point), stays alive and
// hidden while the map takes one click, then gets the point and shows again;
// it may ask for the next point at once. Esc on the map cancels the pick and
// shows the editor again without a point.

#include <functional>
#include <memory>

namespace tavo {

enum class PickRequest { None, Station, Sample };

// The next request of an editor that may want both: the station's first.
inline PickRequest nextPickRequest(bool stationRequested, bool sampleRequested)
{
    return stationRequested ? PickRequest::Station : sampleRequested ? PickRequest::Sample : PickRequest::None;
}

// The waiting editor's side.
class PickingEditor {
public:
    virtual ~PickingEditor() = default;
    // Hands the editor the point of what it asked for and shows it again
    // (modally); returns what it asks for next, None when it is done.
    virtual PickRequest resume(PickRequest picked, double x, double y) = 0;
    // The pick was cancelled: the editor shows again without a point and
    // creates nothing; returns what it asks for next.
    virtual PickRequest resumeWithoutPoint() = 0;
    // The wait is to end without a point (the program or the project ends,
    // another editor takes the map): the editor's close rule, asking about
    // what is unsaved. False keeps it waiting (Cancel, a failed save).
    virtual bool mayClose() { return true; }
};

// Holds the waiting editor between its close and the click, and starts the
// map's pick for each request.
class MapPickProtocol {
public:
    // Puts the map into its pick mode for the request (station or sample).
    std::function<void(PickRequest)> BeginPick;

    // An editor closed with a request: it waits for the point. The caller
    // closes an editor waiting already first (close); one still waiting is
    // dropped.
    void start(std::unique_ptr<PickingEditor> editor, PickRequest request);
    // Closes the waiting editor as an open editor is closed: it is asked,
    // and deleted when it may close. False when it waits on; true when
    // nothing waits any more.
    bool close();
    // Deletes the waiting editor without asking: what it refers to goes.
    void drop();
    // The map's click for the request it waited for.
    void pointPicked(double x, double y);
    // Esc on the map.
    void cancelled();

    bool waiting() const { return m_editor && m_request != PickRequest::None; }
    PickRequest request() const { return m_request; }
    PickingEditor* editor() const { return m_editor.get(); }

private:
    void next(PickRequest r);
    std::unique_ptr<PickingEditor> m_editor;
    PickRequest m_request = PickRequest::None;
};

}  // namespace tavo
