#pragma once
// A QApplication for the whole test program (offscreen platform) and helpers that act on the
// next modal window from inside the event loop.

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace solvane::testing {

// Calls action with the next visible modal widget other than notThis, once it opens.
inline void onNextModal(std::function<void(QWidget*)> action, QWidget* notThis = nullptr) {
    auto* timer = new QTimer();
    timer->setInterval(5);
    QPointer<QWidget> skip(notThis);
    QObject::connect(timer, &QTimer::timeout, [timer, skip, action] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible() || w == skip.data()) return;
        timer->stop();
        timer->deleteLater();
        action(w);
    });
    timer->start();
}

} // namespace solvane::testing
