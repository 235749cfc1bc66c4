#include "export/svg_safety.hpp"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>
#include <string>

#include "store/text.hpp"

namespace qv {

namespace {

struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using Doc = std::unique_ptr<xmlDoc, DocFree>;

std::string_view name_of(const xmlChar* n) { return n ? std::string_view(reinterpret_cast<const char*>(n)) : ""; }

Doc parse_svg(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > 64u * 1024 * 1024) return nullptr;
    // No network, no entity substitution, no external document type.
    Doc doc(xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "image.svg", nullptr,
                          XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!doc) return nullptr;
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!root || ascii_lower(name_of(root->name)) != "svg") return nullptr;
    return doc;
}

// A reference inside the picture: only fragments ("#id") stay inside it.
bool is_inner_reference(std::string_view value) {
    std::string_view v = trim(value);
    return v.empty() || v.front() == '#';
}

// Every url(...) in a style text points at a fragment; no @import.
bool style_is_inner(std::string_view css) {
    const std::string lower = ascii_lower(css);
    if (lower.find("@import") != std::string::npos) return false;
    // Escapes in CSS could spell "url" or a scheme in other ways.
    if (lower.find('\\') != std::string::npos) return false;
    for (std::size_t at = lower.find("url("); at != std::string::npos; at = lower.find("url(", at + 4)) {
        std::string_view rest = std::string_view(lower).substr(at + 4);
        rest = trim(rest);
        if (!rest.empty() && (rest.front() == '"' || rest.front() == '\'')) rest.remove_prefix(1);
        if (rest.empty() || rest.front() != '#') return false;
    }
    return true;
}

std::string node_text(const xmlNode* node) {
    xmlChar* t = xmlNodeGetContent(node);
    std::string s = t ? reinterpret_cast<const char*>(t) : "";
    xmlFree(t);
    return s;
}

bool attributes_are_safe(const xmlNode* element) {
    const std::string element_name = ascii_lower(name_of(element->name));
    for (const xmlAttr* a = element->properties; a; a = a->next) {
        const std::string name = ascii_lower(name_of(a->name));
        const std::string value = node_text(reinterpret_cast<const xmlNode*>(a));
        if (name.starts_with("on")) return false;  // event handlers
        if (name == "href" || name == "src" || name == "action" || name == "formaction" || name == "data") {
            if (!is_inner_reference(value)) return false;
        }
        if (!style_is_inner(value)) return false;  // url(...) in any attribute (fill, style, ...)
        // An animation may set a link to a script address.
        if ((element_name == "set" || element_name.starts_with("animate")) && name == "attributename") {
            const std::string target = ascii_lower(trim(value));
            if (target == "href" || target.ends_with(":href")) return false;
        }
    }
    return true;
}

bool subtree_is_safe(const xmlNode* node) {
    for (const xmlNode* n = node; n; n = n->next) {
        switch (n->type) {
            case XML_ELEMENT_NODE: {
                const std::string name = ascii_lower(name_of(n->name));
                if (name == "script" || name == "iframe" || name == "embed" || name == "object") return false;
                if (!attributes_are_safe(n)) return false;
                if (name == "style" && !style_is_inner(node_text(n))) return false;
                if (!subtree_is_safe(n->children)) return false;
                break;
            }
            case XML_TEXT_NODE:
            case XML_CDATA_SECTION_NODE:
            case XML_COMMENT_NODE:
                break;
            default:  // entity references, processing instructions (style sheets), ...
                return false;
        }
    }
    return true;
}

}  // namespace

bool looks_like_svg(std::string_view bytes) { return parse_svg(bytes) != nullptr; }

bool svg_is_self_contained(std::string_view bytes) {
    Doc doc = parse_svg(bytes);
    if (!doc) return false;
    // A document type may declare entities or name an outside file.
    if (doc->intSubset || doc->extSubset) return false;
    for (const xmlNode* n = doc->children; n; n = n->next)
        if (n->type != XML_ELEMENT_NODE && n->type != XML_COMMENT_NODE) return false;
    return subtree_is_safe(xmlDocGetRootElement(doc.get()));
}

}  // namespace qv
