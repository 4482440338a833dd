#include "WebViewRendering.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace {

// Qt Quick reads the first; the second is its older name, still honoured.
const char kQuickBackendVariable[] = "QT_QUICK_BACKEND";
const char kOldQuickBackendVariable[] = "QMLSCENE_DEVICE";

// Parts of GL_RENDERER strings of renderers that run on the processor: Mesa's llvmpipe,
// softpipe and classic swrast ("Software Rasterizer"), Google's SwiftShader, and Windows' own.
// A hardware driver's string may name LLVM (Mesa's radeonsi: "AMD ... (..., LLVM 15.0.6, ...)"),
// so "llvm" alone says nothing.
const char *const kSoftwareRenderers[] = {
    "llvmpipe",    "softpipe", "swrast", "software rasterizer", "swiftshader", "microsoft basic render driver",
    "gdi generic",
};

// The scene graph asked for by the environment, if any.
QByteArray requestedQuickBackend()
{
    const QByteArray backend = qgetenv(kQuickBackendVariable).trimmed();
    return backend.isEmpty() ? qgetenv(kOldQuickBackendVariable).trimmed() : backend;
}

} // namespace

bool WebViewRendering::isSoftwareRenderer(const QString &glRenderer)
{
    const QString name = glRenderer.toLower();
    for (const char *software : kSoftwareRenderers) {
        if (name.contains(QLatin1String(software)))
            return true;
    }
    return false;
}

WebViewRendering::Choice WebViewRendering::choiceFor(const QString &glRenderer, const QByteArray &quickBackend)
{
    if (!quickBackend.trimmed().isEmpty())
        return Environment;
    // Without a context of its own a web view could not make its texture either.
    if (glRenderer.trimmed().isEmpty() || isSoftwareRenderer(glRenderer))
        return Software;
    return OpenGl;
}

QString WebViewRendering::openGlRendererName()
{
    // The context the web engine shares with its views exists from the application's start on;
    // asking it makes no second context (with llvmpipe, a second set of renderer threads).
    QOpenGLContext *shared = QOpenGLContext::globalShareContext();
    QOpenGLContext own;
    QOpenGLContext *context = shared;
    if (!context || !context->isValid()) {
        if (!own.create())
            return QString();
        context = &own;
    }
    QOffscreenSurface surface;
    surface.setFormat(context->format());
    surface.create();
    if (!surface.isValid() || !context->makeCurrent(&surface))
        return QString();
    const GLubyte *renderer = context->functions()->glGetString(GL_RENDERER);
    const QString name = renderer ? QString::fromLatin1(reinterpret_cast<const char *>(renderer)) : QString();
    context->doneCurrent();
    return name;
}

WebViewRendering::Choice WebViewRendering::choose(const QString &glRenderer)
{
    const Choice choice = choiceFor(glRenderer, requestedQuickBackend());
    if (choice == Software)
        QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
    return choice;
}

WebViewRendering::Choice WebViewRendering::chooseForDisplay()
{
    // The probe costs an OpenGL context made current; a choice already made needs none.
    if (!requestedQuickBackend().isEmpty())
        return Environment;
    return choose(openGlRendererName());
}
