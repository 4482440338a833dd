#pragma once

#include <QByteArray>
#include <QString>

// How the web views of the program's windows are drawn.
//
// A web view draws through Qt Quick. With the OpenGL scene graph its picture is a texture, and a
// window holding such a view shows every later paint, however small (a status line's strip), by
// composing the whole window through OpenGL. Where that OpenGL is a software renderer (Mesa's
// llvmpipe on a machine without a graphics driver, a virtual display), that composition is
// processor work spread over all the renderer's threads, many times a second while anything
// moves. Qt Quick's software scene graph draws the view as an ordinary widget instead, and the
// window shows its paints as any window without web views does. Pages, their scripts and their
// security settings are the same either way.
class WebViewRendering
{
public:
    enum Choice {
        OpenGl,      // the default scene graph: a graphics driver draws
        Software,    // the software scene graph: no OpenGL, or OpenGL drawn by the processor
        Environment, // QT_QUICK_BACKEND (or its older name) chose; left as it is
    };

    // True for the OpenGL renderers that draw on the processor, by their GL_RENDERER string.
    static bool isSoftwareRenderer(const QString &glRenderer);

    // The scene graph for web views on a display whose OpenGL renderer has this name (empty:
    // no OpenGL context could be made), with quickBackend the value of QT_QUICK_BACKEND.
    static Choice choiceFor(const QString &glRenderer, const QByteArray &quickBackend);

    // The GL_RENDERER string of an OpenGL context on the application's display; empty when no
    // context can be made current. Needs the application object.
    static QString openGlRendererName();

    // Chooses the scene graph from the renderer's name and the environment and applies it. It
    // must run after the application object exists and before the first web view or web page
    // is made (the choice holds for the whole run).
    static Choice choose(const QString &glRenderer);
    // The same for this display's renderer.
    static Choice chooseForDisplay();
};
