// The floor of the start-up benchmark: a bare Qt Widgets program that maps one empty window and does
// nothing else, the least any Qt program on this machine pays. It prints the same mark as Pebbla when
// its first frame has been painted, then idles until it is told to stop.
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {
QElapsedTimer stopwatch;

class MarkOnFirstPaint : public QObject {
  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, [] {
                std::printf("pebbla-startup-mark first-frame-ms=%lld\n",
                            static_cast<long long>(stopwatch.elapsed()));
                std::fflush(stdout);
            });
        }
        return false;
    }
};
}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    stopwatch.start();
    QWidget window;
    window.resize(1280, 820);
    MarkOnFirstPaint mark;
    window.installEventFilter(&mark);
    window.show();
    return application.exec();
}
