// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/libreoffice/uno/MainThreadCall.h"

#include <chrono>
#include <com/sun/star/awt/AsyncCallback.hpp>
#include <com/sun/star/awt/XCallback.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <condition_variable>
#include <cppuhelper/implbase1.hxx>
#include <exception>
#include <mutex>
#include <rtl/ref.hxx>

namespace platform::office {
namespace {

namespace css = com::sun::star;

class Callback final : public cppu::WeakImplHelper1<css::awt::XCallback> {
public:
    explicit Callback(const std::function<void()>& work) : m_work(work) {}

    void SAL_CALL notify(const css::uno::Any&) override {
        std::exception_ptr failure;
        try {
            m_work();
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard lock(m_mutex);
        m_failure = failure;
        m_done = true;
        m_finished.notify_all();
    }

    // True once the work has run; false when the wait should be looked at again.
    bool WaitFor(std::chrono::milliseconds interval) {
        std::unique_lock lock(m_mutex);
        if (m_finished.wait_for(lock, interval, [this] { return m_done; })) {
            if (m_failure)
                std::rethrow_exception(m_failure);
            return true;
        }
        return false;
    }

private:
    const std::function<void()>& m_work;
    std::mutex m_mutex;
    std::condition_variable m_finished;
    bool m_done = false;
    std::exception_ptr m_failure;
};

} // namespace

void CallOnMainThread(const css::uno::Reference<css::uno::XComponentContext>& remote,
                      const std::function<void()>& work, const std::function<bool()>& ended) {
    rtl::Reference<Callback> callback(new Callback(work));
    css::awt::AsyncCallback::create(remote)->addCallback(
        css::uno::Reference<css::awt::XCallback>(callback.get()), css::uno::Any());
    while (!callback->WaitFor(std::chrono::milliseconds(50))) {
        if (ended())
            throw css::lang::DisposedException("LibreOffice has ended", {});
    }
}

} // namespace platform::office
