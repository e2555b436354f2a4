// "Excel.Application" on LibreOffice Calc.
#include "platform/office/OfficeObjects.h"

namespace platform::office {
namespace {

// Call receives members as these numbers, and each object below compares against its own few:
// kOpen counts only on ExcelWorkbooks, kSaveAs and kClose only on ExcelWorkbook.
constexpr DISPID kDisplayAlerts = 0x157;
constexpr DISPID kVisible = 0x22E;
constexpr DISPID kWorkbooks = 0x23C;
constexpr DISPID kQuit = 0x12E;
constexpr DISPID kOpen = 0x2AA;
constexpr DISPID kSaveAs = 0x11C;
constexpr DISPID kClose = 0x115;

constexpr LONG kFormatPdf = 57;

// Excel opens its own formats and the open spreadsheet formats; a text or CSV import is not a
// workbook here.
bool IsExcelFamily(const std::u16string& filter) {
    // A name passes when it contains "Excel" anywhere or equals one of the three others exactly:
    // "calc8" passes, "calc8_template" does not.
    return filter.find(u"Excel") != std::u16string::npos || filter == u"Calc Office Open XML" ||
           filter == u"calc8" || filter == u"StarOffice XML (Calc)";
}

class ExcelWorkbook final : public DocumentObject {
public:
    using DocumentObject::DocumentObject;

private:
    void Call(DISPID member, WORD flags, const DispatchArguments& arguments, VARIANT*) override {
        if (member == kSaveAs && flags == DISPATCH_METHOD) {
            arguments.RequireCount(1, 12);
            const std::wstring path = arguments.Text(0);
            // Positions count from 0. With the path at 0, the two lists cover 1 to 11, which is
            // why 12 arguments are the most allowed. Beyond the path, only the format at 1 has its
            // value used.
            arguments.IntegersWhereGiven({1, 4, 5, 6, 7, 8, 9, 10, 11});
            arguments.TextsWhereGiven({2, 3});
            // An omitted format is refused too, and Omitted is asked first so that Integer reads
            // only an argument that was given.
            if (arguments.Omitted(1) || arguments.Integer(1) != kFormatPdf)
                throw DispatchError{DISP_E_EXCEPTION, L"only the PDF file format can be saved"};
            SavePdf(path, "calc_pdf_Export");
            return;
        }
        if (member == kClose && flags == DISPATCH_METHOD) {
            // The file name is only read when changes are saved, which never happens here.
            arguments.RequireCount(0, 3);
            arguments.IntegersWhereGiven({0, 2});
            // Close clears the document reference, so a second call does nothing, even after the
            // application has quit.
            Close();
            return;
        }
        NoSuchMember();
    }
};

class ExcelWorkbooks final : public SessionObject {
public:
    using SessionObject::SessionObject;

private:
    void Call(DISPID member, WORD flags, const DispatchArguments& arguments,
              VARIANT* result) override {
        // The lines after this rely on NoSuchMember not returning; otherwise another member would
        // be carried out as Open.
        if (member != kOpen || flags != DISPATCH_METHOD)
            NoSuchMember();
        arguments.RequireCount(1, 15);
        const std::wstring path = arguments.Text(0);
        arguments.IntegersWhereGiven({1, 2, 3, 6, 7, 9, 10, 11, 12, 13, 14});
        arguments.TextsWhereGiven({4, 5, 8});
        // Session throws once the application has quit. Load gets just the path and the family
        // test; the optional arguments are checked and dropped.
        auto workbook = Session().Load(path, IsExcelFamily);
        ReturnObject(result, new ExcelWorkbook(m_session, std::move(workbook)));
    }
};

class ExcelApplication final : public ApplicationObject {
public:
    using ApplicationObject::ApplicationObject;

private:
    void Call(DISPID member, WORD flags, const DispatchArguments& arguments,
              VARIANT* result) override {
        switch (member) {
        case kDisplayAlerts:
        case kVisible:
            if (flags != DISPATCH_PROPERTYPUT)
                NoSuchMember();
            arguments.RequireCount(1, 1);
            // Read only to check the argument: the value is dropped, so setting either property
            // changes nothing.
            arguments.Boolean(0);
            return;
        case kWorkbooks:
            if (flags != DISPATCH_PROPERTYGET)
                NoSuchMember();
            arguments.RequireCount(0, 0);
            // Called for its check alone: after Quit it throws RPC_E_DISCONNECTED instead of
            // handing out a collection that could open nothing.
            Session();
            ReturnObject(result, new ExcelWorkbooks(m_session));
            return;
        case kQuit:
            if (flags != DISPATCH_METHOD)
                NoSuchMember();
            arguments.RequireCount(0, 0);
            Quit();
            return;
        default:
            NoSuchMember();
        }
    }
};

} // namespace

HRESULT CreateExcelApplication(IDispatch** created) {
    auto session = UnoSession::Start();
    // A null session is reported as a failed server start, and the caller's pointer is left as it
    // was.
    if (session == nullptr)
        return CO_E_SERVER_EXEC_FAILURE;
    *created = new ExcelApplication(std::move(session));
    return S_OK;
}

} // namespace platform::office
