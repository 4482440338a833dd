// A window holding one web view with a short static page and nothing else: what the web engine
// alone wakes for at rest, beside which at_rest.py sets the program's own figures.
#include <QApplication>
#include <QMainWindow>
#include <QWebEngineView>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bare web view"));
    auto* view = new QWebEngineView;
    view->setHtml(QStringLiteral("<html><body><p>A page at rest.</p></body></html>"));
    window.setCentralWidget(view);
    window.resize(1200, 800);
    window.show();
    return app.exec();
}
