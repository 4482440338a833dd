/*
 * Links the notes of each thread into a stack through m_outer; they must be destroyed in reverse
 * order of creation, because each destructor restores the note it found.
 */
#include "GeometryNote.h"

#include <QDataStream>

namespace TemplateStream {

namespace {

thread_local GeometryNote *currentGeometryNote = nullptr;

} // namespace

GeometryNote::GeometryNote()
    : m_outer(currentGeometryNote)
{
    currentGeometryNote = this;
}

GeometryNote::~GeometryNote()
{
    currentGeometryNote = m_outer;
}

bool GeometryNote::refuse(QDataStream &stream)
{
    stream.setStatus(QDataStream::ReadCorruptData);
    for (GeometryNote *n = currentGeometryNote; n; n = n->m_outer)
        n->m_refused = true;
    return false;
}

} // namespace TemplateStream
