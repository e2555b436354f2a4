// SPDX-License-Identifier: AGPL-3.0-or-later
// An automation server that records every call made on it, for checking an exporter's exact call
// sequence, with failures and results that a test arranges.
#pragma once

#include "platform/com/ComObjects.h"
#include "platform/com/Dispatch.h"

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class RecordingServer {
public:
    // Registered under the ProgID while it lives; the application object is called "app".
    explicit RecordingServer(const wchar_t* progId);
    ~RecordingServer();

    // Creating the application fails with this status.
    void FailCreation(HRESULT hr) { m_creationFailure = hr; }
    // The member returns a new object of this name.
    void Returns(const std::wstring& object, DISPID member, const std::wstring& child) {
        m_children[{object, member}] = child;
    }
    // The member answers with this failure; DISP_E_EXCEPTION comes with an error text.
    void Fails(const std::wstring& object, DISPID member, HRESULT hr) {
        m_failures[{object, member}] = hr;
    }
    // The member does something, with the arguments in their written order.
    void OnCall(const std::wstring& object, DISPID member,
                std::function<void(const std::vector<const VARIANT*>&)> action) {
        m_actions[{object, member}] = std::move(action);
    }

    // One line per event: "create", "<object> <method|get|put> 0x<DISPID> [<arguments>]",
    // "release <object>". An argument reads as its type and value, "&" first when by reference:
    // I2:1, I4:17, BOOL:-1, BSTR:text, ERROR:0x80020004.
    const std::vector<std::wstring>& Log() const { return m_log; }
    int LiveObjects() const { return m_live; }

private:
    friend class RecordingObject;
    using Key = std::pair<std::wstring, DISPID>;

    platform::AutomationServerRegistration m_registration;
    HRESULT m_creationFailure = S_OK;
    std::map<Key, std::wstring> m_children;
    std::map<Key, HRESULT> m_failures;
    std::map<Key, std::function<void(const std::vector<const VARIANT*>&)>> m_actions;
    std::vector<std::wstring> m_log;
    int m_live = 0;
};

// Lines of a log, joined from parts of a call sequence.
std::vector<std::wstring> Join(std::initializer_list<std::vector<std::wstring>> parts);

// Each application's collection and opened document, under the names the tests use:
// Word "documents" and "document", Excel "workbooks" and "workbook", PowerPoint "presentations"
// and "presentation".
void ServeWordObjects(RecordingServer& server);
void ServeExcelObjects(RecordingServer& server);
void ServePowerPointObjects(RecordingServer& server);
