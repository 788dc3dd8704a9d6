#pragma once

#include <QString>
#include <QWidget>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vantor::test {

// The control of that name in the window; a missing one fails the test (by the exception).
template <typename T = QWidget>
T& child(const QWidget& window, std::string_view name) {
    T* control =
        window.findChild<T*>(QString::fromUtf8(name.data(), static_cast<int>(name.size())));
    if (control == nullptr) throw std::runtime_error("no control " + std::string(name));
    return *control;
}

}  // namespace vantor::test
