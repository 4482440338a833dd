#pragma once

class QDataStream;

namespace TemplateStream {

// A number a writer could have made but that no page shows (an element placed, scaled or sized
// past what drawing takes) is refused like damage; the reader that refuses one for that reason
// also notes it here, for the read in progress on this thread, so that the user can be told
// why. Notes nest: every one in force hears it.
class GeometryNote
{
public:
    GeometryNote();
    ~GeometryNote();
    GeometryNote(const GeometryNote &) = delete;
    GeometryNote &operator=(const GeometryNote &) = delete;

    // Whether a value was refused as geometry no page shows while this note was in force.
    bool refused() const { return m_refused; }

    // Fails the stream (ReadCorruptData) for such a value and tells every note in force;
    // always false, for the reader to return.
    static bool refuse(QDataStream &stream);

private:
    bool m_refused = false;
    GeometryNote *m_outer;
};

} // namespace TemplateStream
