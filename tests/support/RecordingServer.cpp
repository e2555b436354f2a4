// SPDX-License-Identifier: AGPL-3.0-or-later
#include "RecordingServer.h"

#include <cstdio>

// Plays an application's automation objects and writes what is called on them into the server's
// log. The server's registration creates the object "app"; Invoke logs a call and then looks up
// the object's name and the member id among the failures, actions and children that the test
// arranged. A child found there goes back to the caller as another RecordingObject. The objects
// hold a reference to the server and change its log and live count, so the server must outlive
// them.
class RecordingObject final : public IDispatch {
public:
    RecordingObject(RecordingServer& server, std::wstring name)
        : m_server(server), m_name(std::move(name)) {
        ++m_server.m_live;
    }

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!(riid == IID_IDispatch) && !(riid == IID_IUnknown))
            return E_NOINTERFACE;
        AddRef();
        *ppv = static_cast<IDispatch*>(this);
        return S_OK;
    }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override {
        const ULONG left = --m_references;
        // The last release alone leaves a line, so the log shows at which point of the sequence an
        // object was let go. The log and the count are updated before the delete because both are
        // reached through members.
        if (left == 0) {
            m_server.m_log.push_back(L"release " + m_name);
            --m_server.m_live;
            delete this;
        }
        return left;
    }

    HRESULT Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* info, UINT*) override {
        std::vector<const VARIANT*> arguments;
        // Automation passes arguments last one first: for a call with (1, 2), rgvarg[0] holds 2.
        // Walking down from cArgs restores the written order.
        for (UINT i = params->cArgs; i > 0; --i)
            arguments.push_back(&params->rgvarg[i - 1]);
        // Logged before the lookups, so that a call that is made to fail leaves its line too.
        m_server.m_log.push_back(Describe(member, flags, *params, arguments));

        const RecordingServer::Key key{m_name, member};
        // A failure comes first: the member's action does not run and no child is created.
        if (auto failure = m_server.m_failures.find(key); failure != m_server.m_failures.end()) {
            // With this status the caller looks for details in EXCEPINFO, and the description
            // string becomes the caller's to free.
            if (failure->second == DISP_E_EXCEPTION && info != nullptr) {
                info->bstrDescription = SysAllocString(L"refused by the test");
                info->scode = E_FAIL;
            }
            return failure->second;
        }
        if (auto action = m_server.m_actions.find(key); action != m_server.m_actions.end())
            action->second(arguments);
        // Each call creates a new object, even under a name already in use. Without a place for
        // the result none is created, as nobody could release it.
        if (auto child = m_server.m_children.find(key);
            child != m_server.m_children.end() && result != nullptr) {
            result->vt = VT_DISPATCH;
            result->pdispVal = new RecordingObject(m_server, child->second);
        }
        return S_OK;
    }

private:
    // Private, so that an object can end only through its own Release.
    ~RecordingObject() = default;

    // A null string reads the same as an empty one, and a type without a case of its own shows as
    // its number.
    static std::wstring DescribeValue(const VARIANT& v) {
        wchar_t number[32];
        switch (v.vt) {
        case VT_I2:
            return L"I2:" + std::to_wstring(v.iVal);
        case VT_I4:
            return L"I4:" + std::to_wstring(v.lVal);
        case VT_BOOL:
            return L"BOOL:" + std::to_wstring(v.boolVal);
        case VT_BSTR:
            return L"BSTR:" + std::wstring(v.bstrVal != nullptr ? v.bstrVal : L"");
        case VT_ERROR:
            std::swprintf(number, 32, L"ERROR:0x%08X", static_cast<unsigned>(v.scode));
            return number;
        default:
            return L"VT:" + std::to_wstring(v.vt);
        }
    }

    std::wstring Describe(DISPID member, WORD flags, const DISPPARAMS& params,
                          const std::vector<const VARIANT*>& arguments) const {
        // The flags are compared as a whole, so a call that combines method and get shows as "?".
        const wchar_t* kind = flags == DISPATCH_METHOD        ? L"method"
                              : flags == DISPATCH_PROPERTYGET ? L"get"
                              : flags == DISPATCH_PROPERTYPUT ? L"put"
                                                              : L"?";
        const bool namedPut = params.cNamedArgs == 1 && params.rgdispidNamedArgs != nullptr &&
                              params.rgdispidNamedArgs[0] == DISPID_PROPERTYPUT;
        // A property put has to name its value DISPID_PROPERTYPUT, and other calls must not. A
        // mismatch either way replaces the kind, so the label also appears on a method call that
        // carries the name.
        if ((flags == DISPATCH_PROPERTYPUT) != namedPut)
            kind = L"put-without-named-argument";
        wchar_t id[16];
        std::swprintf(id, 16, L"0x%X", static_cast<unsigned>(member));
        std::wstring line = m_name + L" " + kind + L" " + id + L" [";
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            const VARIANT& v = *arguments[i];
            if (i > 0)
                line += L", ";
            // A variant passed by reference is shown by what it points to, such as &I4:17.
            if (v.vt == (VT_VARIANT | VT_BYREF))
                line += L"&" + DescribeValue(*v.pvarVal);
            else
                line += DescribeValue(v);
        }
        return line + L"]";
    }

    RecordingServer& m_server;
    std::wstring m_name;
    // Starts at 1 for whoever receives the new object, who must release it without an AddRef of
    // their own.
    ULONG m_references = 1;
};

RecordingServer::RecordingServer(const wchar_t* progId)
    : m_registration(progId, [this](IDispatch** created) {
          // Read at each creation, so FailCreation also works after the server is set up. A
          // refused creation leaves no line in the log.
          if (FAILED(m_creationFailure))
              return m_creationFailure;
          m_log.push_back(L"create");
          *created = new RecordingObject(*this, L"app");
          return S_OK;
      }) {}

RecordingServer::~RecordingServer() = default;

// Sets up a chain of two: member 0x6 of "app" returns "documents", whose member 0xF returns
// "document". Members without an entry still succeed, with no result.
void ServeWordObjects(RecordingServer& server) {
    server.Returns(L"app", 0x6, L"documents");
    server.Returns(L"documents", 0xF, L"document");
}

void ServeExcelObjects(RecordingServer& server) {
    server.Returns(L"app", 0x23C, L"workbooks");
    server.Returns(L"workbooks", 0x2AA, L"workbook");
}

void ServePowerPointObjects(RecordingServer& server) {
    server.Returns(L"app", 0x7D1, L"presentations");
    server.Returns(L"presentations", 0x7D5, L"presentation");
}

// Keeps the parts in their order; an empty part adds nothing, so a step that does not occur can be
// passed as {}.
std::vector<std::wstring> Join(std::initializer_list<std::vector<std::wstring>> parts) {
    std::vector<std::wstring> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}
