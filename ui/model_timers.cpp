/*
 * Creates one QTimer per model timer, owned by the given QObject, and later re-times, starts and
 * stops them to match the model. Timers are kept by name, so sync() expects only names present at
 * construction; map::at throws std::out_of_range for any other.
 */
#include "ui/model_timers.h"

namespace vantor::ui {

ModelTimers::ModelTimers(QObject* owner, const std::vector<TimerState>& timers,
                         const std::function<void(const std::string&)>& onTimeout) {
    for (const TimerState& t : timers) {
        auto* timer = new QTimer(owner);
        timer->setObjectName(QString::fromStdString(t.name));
        QObject::connect(timer, &QTimer::timeout, owner,
                         [onTimeout, name = t.name] { onTimeout(name); });
        timers_[t.name] = timer;
    }
}

void ModelTimers::sync(const std::vector<TimerState>& timers) {
    for (const TimerState& t : timers) {
        QTimer* timer = timers_.at(t.name);
        if (timer->interval() != t.intervalMs) timer->setInterval(t.intervalMs);
        if (t.enabled && !timer->isActive()) timer->start();
        if (!t.enabled && timer->isActive()) timer->stop();
    }
}

}  // namespace vantor::ui
