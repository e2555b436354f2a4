// "Word.Application" on LibreOffice Writer.
#include "platform/office/OfficeObjects.h"

namespace platform::office {
namespace {

// Serves the Word automation calls by dispatch id on a LibreOffice session. CreateWordApplication
// starts the session and wraps it in a WordApplication; its Documents property hands out
// WordDocuments, whose Open loads a file and returns a WordDocument that can be saved as PDF and
// closed. The objects are given the same shared session. Each Call matches the member together
// with its invocation flags, checks the arguments, and only then acts.
constexpr DISPID kDisplayAlerts = 0x5E;
constexpr DISPID kVisible = 0x17;
constexpr DISPID kDocuments = 0x6;
// Has the same number as kClose. The two belong to different objects, so each Call tests for just
// one of them.
constexpr DISPID kQuit = 0x451;
constexpr DISPID kOpen = 0xF;
constexpr DISPID kSaveAs = 0x66;
constexpr DISPID kClose = 0x451;

constexpr LONG kFormatPdf = 17;

// Word opens its own formats and the open formats it reads; plain text is not a document here.
bool IsWordFamily(const std::u16string& filter) {
    // Any name containing "Word" passes, so "MS Word 97" and "MS Word 2007 XML" need no entries of
    // their own; the other names must match exactly, and "calc8" is refused.
    return filter.find(u"Word") != std::u16string::npos || filter == u"Office Open XML Text" ||
           filter == u"Rich Text Format" || filter == u"writer8" ||
           filter == u"StarOffice XML (Writer)";
}

class WordDocument final : public DocumentObject {
public:
    using DocumentObject::DocumentObject;

private:
    void Call(DISPID member, WORD flags, const DispatchArguments& arguments, VARIANT*) override {
        if (member == kSaveAs && flags == DISPATCH_METHOD) {
            arguments.RequireCount(1, 16);
            const std::wstring path = arguments.Text(0);
            // Later arguments are checked for their type although the export uses only the path
            // and the format.
            arguments.IntegersWhereGiven({1, 2, 4, 6, 7, 8, 9, 10});
            arguments.TextsWhereGiven({3, 5});
            // The format must be given: SaveAs(path, 17) writes a PDF, while SaveAs(path) and
            // SaveAs(path, 0) throw before SavePdf is reached.
            if (arguments.Omitted(1) || arguments.Integer(1) != kFormatPdf)
                throw DispatchError{DISP_E_EXCEPTION, L"only the PDF file format can be saved"};
            SavePdf(path, "writer_pdf_Export");
            return;
        }
        if (member == kClose && flags == DISPATCH_METHOD) {
            arguments.RequireCount(0, 3);
            arguments.IntegersWhereGiven({0, 1, 2});
            Close();
            return;
        }
        NoSuchMember();
    }
};

class WordDocuments final : public SessionObject {
public:
    using SessionObject::SessionObject;

private:
    void Call(DISPID member, WORD flags, const DispatchArguments& arguments,
              VARIANT* result) override {
        if (member != kOpen || flags != DISPATCH_METHOD)
            NoSuchMember();
        // The test above relies on NoSuchMember not returning; otherwise any other member would be
        // handled as Open from here on.
        arguments.RequireCount(1, 16);
        const std::wstring path = arguments.Text(0);
        arguments.IntegersWhereGiven({1, 2, 3, 6, 9, 10, 11, 12, 13, 14});
        arguments.TextsWhereGiven({4, 5, 7, 8, 15});
        // IsWordFamily makes Load throw for a file of another family, in which case no document
        // object is created.
        auto document = Session().Load(path, IsWordFamily);
        ReturnObject(result, new WordDocument(m_session, std::move(document)));
    }
};

class WordApplication final : public ApplicationObject {
public:
    using ApplicationObject::ApplicationObject;

private:
    void Call(DISPID member, WORD flags, const DispatchArguments& arguments,
              VARIANT* result) override {
        switch (member) {
        case kDisplayAlerts:
        case kVisible:
            // Nothing is ever shown: LibreOffice runs headless and asks nobody anything.
            if (flags != DISPATCH_PROPERTYPUT)
                NoSuchMember();
            arguments.RequireCount(1, 1);
            arguments.Integer(0);
            return;
        case kDocuments:
            if (flags != DISPATCH_PROPERTYGET)
                NoSuchMember();
            arguments.RequireCount(0, 0);
            Session();
            ReturnObject(result, new WordDocuments(m_session));
            return;
        case kQuit:
            if (flags != DISPATCH_METHOD)
                NoSuchMember();
            arguments.RequireCount(0, 3);
            arguments.IntegersWhereGiven({0, 1, 2});
            Quit();
            return;
        default:
            NoSuchMember();
        }
    }
};

} // namespace

HRESULT CreateWordApplication(IDispatch** created) {
    auto session = UnoSession::Start();
    // On failure the caller gets only the error code; *created is not written.
    if (session == nullptr)
        return CO_E_SERVER_EXEC_FAILURE;
    *created = new WordApplication(std::move(session));
    return S_OK;
}

} // namespace platform::office
