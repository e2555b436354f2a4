// SPDX-License-Identifier: AGPL-3.0-or-later
#include "PdfLinks.h"

#include <qpdf/qpdf-c.h>
#include <set>
#include <utility>

namespace {

// A PDF opened with qpdf's C interface, closed with its owner.
class OpenPdf {
public:
    explicit OpenPdf(const std::string& path) : m_qpdf(qpdf_init()) {
        qpdf_silence_errors(m_qpdf);
        qpdf_set_suppress_warnings(m_qpdf, QPDF_TRUE);
        // The result is a set of bits. Only the error bit counts as failure, so a damaged file
        // that qpdf could repair with warnings is still read.
        m_read = (qpdf_read(m_qpdf, path.c_str(), nullptr) & QPDF_ERRORS) == 0;
    }
    // Object handles belong to the qpdf_data and end with it, so none may be used after its
    // OpenPdf is gone.
    ~OpenPdf() { qpdf_cleanup(&m_qpdf); }
    OpenPdf(const OpenPdf&) = delete;
    OpenPdf& operator=(const OpenPdf&) = delete;

    bool read() const { return m_read; }
    qpdf_data get() const { return m_qpdf; }

private:
    qpdf_data m_qpdf;
    bool m_read = false;
};

} // namespace

std::vector<std::string> LinkTargetsOf(const std::string& pdf) {
    const OpenPdf document(pdf);
    if (!document.read())
        return {};
    qpdf_data q = document.get();
    std::vector<std::string> targets;
    const int pages = qpdf_get_num_pages(q);
    for (int page = 0; page < pages; ++page) {
        const qpdf_oh annotations =
            qpdf_oh_get_key(q, qpdf_get_page_n(q, static_cast<size_t>(page)), "/Annots");
        // A page without annotations yields a null object here; the array test in the condition
        // then keeps the loop from running.
        for (int i = 0;
             qpdf_oh_is_array(q, annotations) && i < qpdf_oh_get_array_n_items(q, annotations);
             ++i) {
            const qpdf_oh annotation = qpdf_oh_get_array_item(q, annotations, i);
            if (!qpdf_oh_is_name_and_equals(q, qpdf_oh_get_key(q, annotation, "/Subtype"), "/Link"))
                continue;
            // A link that leads elsewhere, such as to a page of the same document, has no /URI
            // string and adds nothing to the list.
            const qpdf_oh uri = qpdf_oh_get_key(q, qpdf_oh_get_key(q, annotation, "/A"), "/URI");
            if (qpdf_oh_is_string(q, uri))
                targets.emplace_back(qpdf_oh_get_utf8_value(q, uri));
        }
    }
    return targets;
}

int PicturesIn(const std::string& pdf) {
    const OpenPdf document(pdf);
    // -1 tells an unreadable file from a readable one without pictures, which gives 0.
    if (!document.read())
        return -1;
    qpdf_data q = document.get();
    // Keyed by object number and generation, so one picture that three pages share counts once.
    std::set<std::pair<int, int>> pictures;
    const int pages = qpdf_get_num_pages(q);
    for (int page = 0; page < pages; ++page) {
        // A page may inherit its resources from the tree above it, as LibreOffice writes them.
        qpdf_oh node = qpdf_get_page_n(q, static_cast<size_t>(page));
        // The bound of 32 steps ends the climb even if the /Parent entries form a circle. When no
        // /Resources turns up, the dictionary test below skips the page.
        for (int up = 0; up < 32 && !qpdf_oh_has_key(q, node, "/Resources"); ++up)
            node = qpdf_oh_get_key(q, node, "/Parent");
        const qpdf_oh resources = qpdf_oh_get_key(q, node, "/Resources");
        const qpdf_oh objects = qpdf_oh_get_key(q, resources, "/XObject");
        if (!qpdf_oh_is_dictionary(q, objects))
            continue;
        // The key iterator is state inside the qpdf_data, one at a time, so the names are copied
        // out before the objects are looked up.
        std::vector<std::string> names;
        qpdf_oh_begin_dict_key_iter(q, objects);
        while (qpdf_oh_dict_more_keys(q))
            names.emplace_back(qpdf_oh_dict_next_key(q));
        for (const std::string& name : names) {
            const qpdf_oh object = qpdf_oh_get_key(q, objects, name.c_str());
            // Only the page's own entries are looked at: a form XObject is not entered, so a
            // picture inside one is not counted.
            if (qpdf_oh_is_stream(q, object) &&
                qpdf_oh_is_name_and_equals(
                    q, qpdf_oh_get_key(q, qpdf_oh_get_dict(q, object), "/Subtype"), "/Image"))
                pictures.emplace(qpdf_oh_get_object_id(q, object),
                                 qpdf_oh_get_generation(q, object));
        }
    }
    return static_cast<int>(pictures.size());
}
