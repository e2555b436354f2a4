// "Powerpoint.Application" on LibreOffice Impress.
#include "platform/office/OfficeObjects.h"

namespace platform::office {
namespace {

// These numbers are PowerPoint's own: the same member names have other values in the Excel server,
// so the two sets cannot be shared.
constexpr DISPID kDisplayAlerts = 0x801;
constexpr DISPID kPresentations = 0x7D1;
constexpr DISPID kQuit = 0x7E5;
constexpr DISPID kOpen = 0x7D5;
constexpr DISPID kSaveAs = 0x7F4;
constexpr DISPID kClose = 0x7F7;

constexpr LONG kFormatPdf = 32;

// PowerPoint opens its own formats and the open presentation formats.
bool IsPowerPointFamily(const std::u16string& filter) {
    // The first test is a substring search, the other three need the whole name: "impress8"
    // passes, "impress8_template" does not.
    return filter.find(u"PowerPoint") != std::u16string::npos ||
           filter == u"Impress Office Open XML" || filter == u"impress8" ||
           filter == u"StarOffice XML (Impress)";
}

// What Open returns. It answers SaveAs and Close called as methods; any other member or way of
// calling it falls through to NoSuchMember.
class PowerPointPresentation final : public DocumentObject {
public:
    using DocumentObject::DocumentObject;

private:
    void Call(DISPID member, WORD flags, const DispatchArguments& arguments, VARIANT*) override {
        if (member == kSaveAs && flags == DISPATCH_METHOD) {
            arguments.RequireCount(1, 3);
            const std::wstring path = arguments.Text(0);
            // Positions 1 and 2 complete the three arguments allowed, after the path at 0. The one
            // at 2 is checked but its value goes unused.
            arguments.IntegersWhereGiven({1, 2});
            // The format must be given and be 32: leaving it out fails just as another number
            // does.
            if (arguments.Omitted(1) || arguments.Integer(1) != kFormatPdf)
                throw DispatchError{DISP_E_EXCEPTION, L"only the PDF file format can be saved"};
            SavePdf(path, "impress_pdf_Export");
            return;
        }
        if (member == kClose && flags == DISPATCH_METHOD) {
            // Unlike a workbook's Close, this one accepts no arguments.
            arguments.RequireCount(0, 0);
            Close();
            return;
        }
        NoSuchMember();
    }
};

class PowerPointPresentations final : public SessionObject {
public:
    using SessionObject::SessionObject;

private:
    void Call(DISPID member, WORD flags, const DispatchArguments& arguments,
              VARIANT* result) override {
        // NoSuchMember must not return here, or any other member would go on to open a file.
        if (member != kOpen || flags != DISPATCH_METHOD)
            NoSuchMember();
        arguments.RequireCount(1, 4);
        const std::wstring path = arguments.Text(0);
        arguments.IntegersWhereGiven({1, 2, 3});
        // The test goes along with the path so that Load can tell a presentation from a file of
        // another family.
        auto presentation = Session().Load(path, IsPowerPointFamily);
        // The presentation shares the session object, which therefore outlives the application
        // object if need be; its LibreOffice does not, since the application's destructor
        // terminates it.
        ReturnObject(result, new PowerPointPresentation(m_session, std::move(presentation)));
    }
};

class PowerPointApplication final : public ApplicationObject {
public:
    using ApplicationObject::ApplicationObject;

private:
    void Call(DISPID member, WORD flags, const DispatchArguments& arguments,
              VARIANT* result) override {
        switch (member) {
        case kDisplayAlerts:
            if (flags != DISPATCH_PROPERTYPUT)
                NoSuchMember();
            arguments.RequireCount(1, 1);
            // Read as an integer, where Excel's property of this name is read as a boolean; here
            // too the value is dropped.
            arguments.Integer(0);
            return;
        case kPresentations:
            if (flags != DISPATCH_PROPERTYGET)
                NoSuchMember();
            arguments.RequireCount(0, 0);
            // Makes the call fail after Quit, before a collection is created.
            Session();
            ReturnObject(result, new PowerPointPresentations(m_session));
            return;
        case kQuit:
            if (flags != DISPATCH_METHOD)
                NoSuchMember();
            arguments.RequireCount(0, 0);
            // Quit does not go through Session, so quitting again is not refused as a call to an
            // ended server.
            Quit();
            return;
        default:
            NoSuchMember();
        }
    }
};

} // namespace

HRESULT CreatePowerPointApplication(IDispatch** created) {
    auto session = UnoSession::Start();
    if (session == nullptr)
        return CO_E_SERVER_EXEC_FAILURE;
    *created = new PowerPointApplication(std::move(session));
    return S_OK;
}

} // namespace platform::office
