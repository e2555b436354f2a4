// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/framework/OleDispatchDriver.h"
#include "platform/com/OleVariant.h"

#include "ComApartment.h"
#include "RecordingServer.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

// Every test runs in an apartment, as every job does.
class OleDispatchDriverTest : public ::testing::Test {
    // Built before each test body and destroyed after it, so the servers and drivers local to a
    // body are gone before the apartment is left.
    ComApartment apartment;
};

TEST_F(OleDispatchDriverTest, CreationFailsQuietlyForAnUnknownProgId) {
    COleDispatchDriver driver;
    // Starts at S_OK, so the code checked below can only have been written by the failed creation.
    COleException error(S_OK);
    EXPECT_FALSE(driver.CreateDispatch(L"Nobody.Application", &error));
    EXPECT_EQ(error.m_sc, CO_E_CLASSSTRING);
    EXPECT_EQ(driver.m_lpDispatch, nullptr);
}

TEST_F(OleDispatchDriverTest, ProgIdIsMatchedWithoutRegardToCase) {
    RecordingServer server(L"Powerpoint.Application");
    {
        // The inner scope ends the driver before the log is read; its destructor is what writes
        // "release app".
        COleDispatchDriver driver;
        EXPECT_TRUE(driver.CreateDispatch(L"POWERPOINT.application"));
    }
    EXPECT_EQ(server.Log(), (std::vector<std::wstring>{L"create", L"release app"}));
}

TEST_F(OleDispatchDriverTest, EachTypeByteSendsItsKindOfValue) {
    RecordingServer server(L"Test.Application");
    {
        COleDispatchDriver driver;
        ASSERT_TRUE(driver.CreateDispatch(L"Test.Application"));
        COleVariant five(SHORT{5});
        // Both variant kinds take a pointer in C++; the type byte alone decides what is sent.
        // VTS_VARIANT passes the value, logged as I2:5, and VTS_PVARIANT passes a reference,
        // logged as &I2:5. TRUE is 1 here but must arrive as VARIANT_TRUE, which is -1.
        driver.InvokeHelper(0x10, DISPATCH_METHOD, VT_EMPTY, nullptr,
                            VTS_I4 VTS_BSTR VTS_BOOL VTS_VARIANT VTS_PVARIANT, 7L, L"text", TRUE,
                            &five, &five);
        COleVariant kept(L"kept");
        driver.InvokeHelper(0x13, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_VARIANT, &kept);
        // The same string goes out a second time, so a first call that had freed or emptied it
        // would show in the log as well as in the check below.
        driver.InvokeHelper(0x13, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_VARIANT, &kept);
        EXPECT_EQ(std::wstring(kept.bstrVal), L"kept") << "a string sent by value is not freed";
        driver.InvokeHelper(0x11, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, VTS_BOOL, 0);
        driver.InvokeHelper(0x12, DISPATCH_PROPERTYGET, VT_EMPTY, nullptr, nullptr);
        EXPECT_EQ(five.vt, VT_I2) << "a variant sent by value stays the caller's";
    }
    const std::vector<std::wstring> expected = {
        L"create",
        L"app method 0x10 [I4:7, BSTR:text, BOOL:-1, I2:5, &I2:5]",
        L"app method 0x13 [BSTR:kept]",
        L"app method 0x13 [BSTR:kept]",
        L"app put 0x11 [BOOL:0]",
        L"app get 0x12 []",
        L"release app"};
    EXPECT_EQ(server.Log(), expected);
}

TEST_F(OleDispatchDriverTest, ReturnedObjectBelongsToTheCaller) {
    RecordingServer server(L"Test.Application");
    // Reading member 0x20 of the application hands out a second object, which is why two are alive
    // further down.
    server.Returns(L"app", 0x20, L"child");
    COleDispatchDriver app;
    ASSERT_TRUE(app.CreateDispatch(L"Test.Application"));
    LPDISPATCH child = nullptr;
    app.InvokeHelper(0x20, DISPATCH_PROPERTYGET, VT_DISPATCH, &child, nullptr);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(server.LiveObjects(), 2);
    COleDispatchDriver childDriver;
    // Attaching takes over the reference that the call returned and adds none. One release
    // therefore ends the child, and the final count of zero would fail if a reference were left.
    childDriver.AttachDispatch(child);
    childDriver.ReleaseDispatch();
    childDriver.ReleaseDispatch(); // nothing happens on an empty driver
    app.ReleaseDispatch();
    EXPECT_EQ(server.LiveObjects(), 0);
}

TEST_F(OleDispatchDriverTest, FailuresThrowTheFrameworksExceptions) {
    RecordingServer server(L"Test.Application");
    // DISP_E_EXCEPTION means the server itself raised an error and surfaces as
    // COleDispatchException with the server's description. Any other failure code, such as the one
    // for member 2, surfaces as COleException carrying that code.
    server.Fails(L"app", 1, DISP_E_EXCEPTION);
    server.Fails(L"app", 2, DISP_E_BADPARAMCOUNT);
    COleDispatchDriver app;
    ASSERT_TRUE(app.CreateDispatch(L"Test.Application"));
    try {
        app.InvokeHelper(1, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const COleDispatchException& e) {
        EXPECT_EQ(e.m_strDescription, L"refused by the test");
    }
    try {
        app.InvokeHelper(2, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const COleException& e) {
        EXPECT_EQ(e.m_sc, DISP_E_BADPARAMCOUNT);
    }
}

TEST_F(OleDispatchDriverTest, EmptyDriverDoesNothingAndLeavesTheSlot) {
    COleDispatchDriver empty;
    // A recognisable address that is never dereferenced. A null would not do, since a driver that
    // cleared the slot would then go unnoticed.
    auto* untouched = reinterpret_cast<LPDISPATCH>(0x1234);
    LPDISPATCH slot = untouched;
    empty.InvokeHelper(6, DISPATCH_PROPERTYGET, VT_DISPATCH, &slot, nullptr);
    EXPECT_EQ(slot, untouched);
}

TEST(ComApartment, CreationBeforeEnteringAnApartmentFailsAsCom) {
    RecordingServer server(L"Test.Application");
    CLSID clsid;
    // Looking up the class identifier works outside an apartment, so the failures below come from
    // creation alone.
    ASSERT_EQ(CLSIDFromProgID(L"Test.Application", &clsid), S_OK);
    for (int entered : {0, 1, 0}) {
        // Never entered, entered, then left again.
        std::optional<ComApartment> apartment;
        // The optional dies at the end of each pass, which leaves the apartment again; the third
        // pass shows that leaving takes effect.
        if (entered != 0)
            apartment.emplace();
        LPVOID created = nullptr;
        const HRESULT expected = entered != 0 ? S_OK : CO_E_NOTINITIALIZED;
        EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IDispatch, &created), expected);
        if (created != nullptr)
            static_cast<IDispatch*>(created)->Release();
        // Declared after the apartment and so destroyed before it, which releases the object while
        // COM is still entered.
        COleDispatchDriver driver;
        COleException error(S_OK);
        EXPECT_EQ(driver.CreateDispatch(L"Test.Application", &error), entered != 0);
        EXPECT_EQ(error.m_sc, expected);
    }
    EXPECT_EQ(server.LiveObjects(), 0);
    // Only the middle pass creates anything: one object directly and one through the driver, each
    // released before the pass ends. The two refused passes leave no trace in the log.
    EXPECT_EQ(server.Log(),
              (std::vector<std::wstring>{L"create", L"release app", L"create", L"release app"}));
}

} // namespace
