// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/libreoffice/uno/MainThreadCall.h"

#include "platform/kernel/Trace.h"

#include <chrono>
#include <com/sun/star/awt/AsyncCallback.hpp>
#include <com/sun/star/awt/XCallback.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <condition_variable>
#include <cppuhelper/implbase1.hxx>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <rtl/ref.hxx>

namespace platform::office {
namespace {

namespace css = com::sun::star;

// How long calls to a LibreOffice that has ended may take to fail.
constexpr auto kWorkEnding = std::chrono::seconds(60);

class Callback final : public cppu::WeakImplHelper1<css::awt::XCallback> {
public:
    explicit Callback(const std::function<void()>& work) : m_work(work) {}

    void SAL_CALL notify(const css::uno::Any&) override {
        {
            std::lock_guard lock(m_mutex);
            // The caller gave up before LibreOffice came to it: the work, which lives on the
            // caller's stack, is gone.
            if (m_abandoned)
                return;
            m_started = true;
        }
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

    // For a caller whose LibreOffice has ended: the work never runs if it has not started, and
    // one that has is waited for, as it uses the caller's stack. Its calls to the ended
    // LibreOffice fail as soon as the connection notices.
    void Abandon() {
        std::unique_lock lock(m_mutex);
        m_abandoned = true;
        if (!m_started || m_finished.wait_for(lock, kWorkEnding, [this] { return m_done; }))
            return;
        // The work still runs on the caller's stack and cannot be left behind: the job fails
        // here, as a failed automation call would have failed it.
        platform::Trace("LibreOffice ended, but a call to it did not return within %lld s",
                        static_cast<long long>(kWorkEnding.count()));
        std::_Exit(255);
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
    bool m_started = false;
    bool m_done = false;
    bool m_abandoned = false;
    std::exception_ptr m_failure;
};

} // namespace

void CallOnMainThread(const css::uno::Reference<css::uno::XComponentContext>& remote,
                      const std::function<void()>& work, const std::function<bool()>& ended) {
    rtl::Reference<Callback> callback(new Callback(work));
    css::awt::AsyncCallback::create(remote)->addCallback(
        css::uno::Reference<css::awt::XCallback>(callback.get()), css::uno::Any());
    while (!callback->WaitFor(std::chrono::milliseconds(50))) {
        if (ended()) {
            callback->Abandon();
            throw css::lang::DisposedException("LibreOffice has ended", {});
        }
    }
}

} // namespace platform::office
