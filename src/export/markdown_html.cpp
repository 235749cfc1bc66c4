#include "export/markdown_html.hpp"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "store/fs.hpp"
#include "store/links.hpp"
#include "store/text.hpp"

namespace qv {

// ---------------------------------------------------------------------------
// Highlight pre-pass

namespace {

// The pre-pass with the tags it writes as parameters. The exporters use tags of
// their own, so that a highlight that cannot be paired in the tree can be shown
// again as the "==" the user typed, apart from a "<mark>" typed as such.
constexpr std::string_view kOwnOpen = "<x-qv-mark>";
constexpr std::string_view kOwnClose = "</x-qv-mark>";

std::string highlight_pass(std::string_view text, std::string_view open_tag, std::string_view close_tag) {
    std::string out;
    out.reserve(text.size() + 32);
    bool in_fence = false;
    std::size_t start = 0;
    while (true) {
        std::size_t nl = text.find('\n', start);
        std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        if (starts_with(trim_start(line), "```")) {
            in_fence = !in_fence;
            out.append(line);
        } else if (in_fence || line.find("==") == std::string_view::npos) {
            out.append(line);
        } else {
            bool open = false;
            std::size_t pos = 0;
            while (true) {
                std::size_t hit = line.find("==", pos);
                if (hit == std::string_view::npos) break;
                out.append(line.substr(pos, hit - pos));
                std::string_view rest = line.substr(hit + 2);
                if (open) {
                    out.append(close_tag);
                    open = false;
                } else if (rest.find("==") != std::string_view::npos && !starts_with(rest, " ")) {
                    out.append(open_tag);
                    open = true;
                } else {
                    out.append("==");
                }
                pos = hit + 2;
            }
            out.append(line.substr(pos));
        }
        if (nl == std::string_view::npos) break;
        out.push_back('\n');
        start = nl + 1;
    }
    return out;
}

}  // namespace

std::string marks_to_html(std::string_view text) { return highlight_pass(text, "<mark>", "</mark>"); }

// ---------------------------------------------------------------------------
// Small text helpers

std::string html_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 16);
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string image_media_type(std::string_view extension) {
    if (extension == "jpg" || extension == "jpeg") return "image/jpeg";
    if (extension == "gif") return "image/gif";
    if (extension == "svg") return "image/svg+xml";
    if (extension == "webp") return "image/webp";
    return "image/png";
}

std::string base64_encode(std::string_view bytes) {
    static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                     static_cast<unsigned char>(bytes[i + 2]);
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        out += table[(v >> 6) & 63];
        out += table[v & 63];
    }
    std::size_t left = bytes.size() - i;
    if (left > 0) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (left == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        out += left == 2 ? table[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string xml_clean_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            if (b >= 0x20 || b == '\t' || b == '\n' || b == '\r') out += static_cast<char>(b);
            ++i;
            continue;
        }
        char32_t cp = next_code_point(text, i);
        if (cp == 0xFFFE || cp == 0xFFFF) continue;
        append_utf8(out, cp);
    }
    return out;
}

std::string xhtml_attribute_values(std::string_view html) {
    std::string out;
    out.reserve(html.size() + 32);
    auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    std::size_t i = 0;
    const std::size_t n = html.size();
    while (i < n) {
        char c = html[i];
        if (c != '<' || i + 1 >= n || html[i + 1] == '/' || html[i + 1] == '!' || html[i + 1] == '?') {
            out += c;
            ++i;
            continue;
        }
        // A start tag: its name, then attributes up to ">" or "/>".
        out += c;
        ++i;
        while (i < n && !is_space(html[i]) && html[i] != '>' && html[i] != '/') out += html[i++];
        while (i < n) {
            while (i < n && is_space(html[i])) out += html[i++];
            if (i >= n || html[i] == '>' || html[i] == '/') break;
            std::size_t name_start = i;
            while (i < n && !is_space(html[i]) && html[i] != '=' && html[i] != '>' && html[i] != '/') ++i;
            out.append(html.substr(name_start, i - name_start));
            std::size_t after_name = i;
            while (i < n && is_space(html[i])) ++i;
            if (i < n && html[i] == '=') {
                out.append(html.substr(after_name, i - after_name));
                out += html[i++];
                while (i < n && is_space(html[i])) out += html[i++];
                if (i < n && (html[i] == '"' || html[i] == '\'')) {
                    char q = html[i];
                    std::size_t close = html.find(q, i + 1);
                    if (close == std::string_view::npos) close = n - 1;
                    out.append(html.substr(i, close - i + 1));
                    i = close + 1;
                } else {
                    // Unquoted value: quote it for XML.
                    std::size_t vs = i;
                    while (i < n && !is_space(html[i]) && html[i] != '>') ++i;
                    out += '"';
                    out.append(html.substr(vs, i - vs));
                    out += '"';
                }
            } else {
                out += "=\"\"";
                i = after_name;  // the white space after the name is copied by the loop
            }
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// Local images

namespace {

bool has_image_extension(const fs::path& p) {
    static const std::unordered_set<std::string> known = {"png", "jpg", "jpeg", "gif", "webp", "bmp", "svg"};
    std::string ext = path_to_utf8(p.extension());
    if (ext.size() < 2) return false;
    return known.count(ascii_lower(ext.substr(1))) > 0;
}

// True when `inner` lies below `outer` (both normalised), component by component.
bool strictly_inside(const fs::path& inner, const fs::path& outer) {
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        if (o->empty()) continue;  // trailing separator
        if (i == inner.end() || *i != *o) return false;
    }
    return i != inner.end();
}

std::string lower_extension(const fs::path& p) {
    std::string ext = path_to_utf8(p.extension());
    return ext.size() < 2 ? std::string("png") : ascii_lower(ext.substr(1));
}

}  // namespace

fs::path resolve_export_image(std::string_view destination, const ExportNote& note) {
    if (is_external_link(destination) || note.root.empty()) return {};
    fs::path root = normalize_path(note.root);
    fs::path file = normalize_path(note.dir / path_from_utf8(percent_decode_link(destination)));
    if (!strictly_inside(file, root) || !has_image_extension(file)) return {};
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return {};
    // A symbolic link inside the vault must not lead out of it either.
    fs::path real_root = fs::canonical(root, ec);
    if (ec) return {};
    fs::path real_file = fs::canonical(file, ec);
    if (ec || !strictly_inside(real_file, real_root)) return {};
    return file;
}

// ---------------------------------------------------------------------------
// The CommonMark pipeline

namespace {

struct ParsedDoc {
    cmark_parser* parser = nullptr;
    cmark_node* root = nullptr;
    ~ParsedDoc() {
        if (root) cmark_node_free(root);
        if (parser) cmark_parser_free(parser);
    }
};

constexpr int kParseOptions = CMARK_OPT_FOOTNOTES | CMARK_OPT_VALIDATE_UTF8;
// Raw HTML is unsafe only in name: every raw HTML node but a paired highlight
// has been turned into text before rendering.
constexpr int kRenderOptions = CMARK_OPT_FOOTNOTES | CMARK_OPT_TABLE_PREFER_STYLE_ATTRIBUTES | CMARK_OPT_UNSAFE;

void parse(ParsedDoc& doc, std::string_view text) {
    cmark_gfm_core_extensions_ensure_registered();
    doc.parser = cmark_parser_new(kParseOptions);
    for (const char* name : {"table", "strikethrough", "tasklist"}) {
        if (cmark_syntax_extension* ext = cmark_find_syntax_extension(name))
            cmark_parser_attach_syntax_extension(doc.parser, ext);
    }
    cmark_parser_feed(doc.parser, text.data(), text.size());
    doc.root = cmark_parser_finish(doc.parser);
}

enum class MarkTag { None, Open, Close };

// Whether a raw HTML node is a highlight tag: typed as "<mark>"/"</mark>", or
// written by the pre-pass for "==" (`own`).
MarkTag mark_tag(cmark_node* node, bool* own = nullptr) {
    const char* lit = cmark_node_get_literal(node);
    std::string_view t = trim(lit ? std::string_view(lit) : std::string_view());
    if (own) *own = t == kOwnOpen || t == kOwnClose;
    if (t == "<mark>" || t == kOwnOpen) return MarkTag::Open;
    if (t == "</mark>" || t == kOwnClose) return MarkTag::Close;
    return MarkTag::None;
}

// Raw HTML shown as text: the renderer escapes it. An unpaired highlight of
// the pre-pass shows the "==" it came from.
void html_node_to_text(cmark_node* node) {
    bool own = false;
    mark_tag(node, &own);
    const char* lit = cmark_node_get_literal(node);
    std::string text = own ? "==" : lit ? lit : "";
    cmark_node* text_node = cmark_node_new(CMARK_NODE_TEXT);
    if (cmark_node_get_type(node) == CMARK_NODE_HTML_BLOCK) {
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        cmark_node_set_literal(text_node, text.c_str());
        cmark_node* para = cmark_node_new(CMARK_NODE_PARAGRAPH);
        cmark_node_append_child(para, text_node);
        cmark_node_replace(node, para);
    } else {
        cmark_node_set_literal(text_node, text.c_str());
        cmark_node_replace(node, text_node);
    }
    cmark_node_free(node);
}

void keep_mark(cmark_node* node, MarkTag tag) {
    std::string lit = tag == MarkTag::Open ? "<mark>" : "</mark>";
    if (cmark_node_get_type(node) == CMARK_NODE_HTML_BLOCK) lit += '\n';
    cmark_node_set_literal(node, lit.c_str());
}

// Highlight tags survive only in pairs among the children of one parent, so
// that they always nest properly with the markup around them; everything else
// that is raw HTML becomes text.
void filter_raw_html(const std::vector<cmark_node*>& html_nodes) {
    std::unordered_map<cmark_node*, std::vector<cmark_node*>> open_by_parent;
    std::unordered_set<cmark_node*> paired;
    for (cmark_node* node : html_nodes) {
        MarkTag tag = mark_tag(node);
        if (tag == MarkTag::None) continue;
        auto& open = open_by_parent[cmark_node_parent(node)];
        if (tag == MarkTag::Open) {
            open.push_back(node);
        } else if (!open.empty()) {
            paired.insert(open.back());
            paired.insert(node);
            open.pop_back();
        }
    }
    for (cmark_node* node : html_nodes) {
        if (paired.count(node))
            keep_mark(node, mark_tag(node));
        else
            html_node_to_text(node);
    }
}


// Where the pre-pass's tags did not become raw HTML (code, link addresses and
// titles), they read as the plain "<mark>" and "</mark>" of the pre-pass.
std::string plain_mark_tags(const char* text) {
    std::string_view s = text ? text : "";
    if (s.find("x-qv-mark>") == std::string_view::npos) return std::string(s);
    return replace_all(replace_all(s, kOwnOpen, "<mark>"), kOwnClose, "</mark>");
}

bool has_own_tags(const char* text) { return text && std::string_view(text).find("x-qv-mark>") != std::string_view::npos; }

void restore_plain_tags(cmark_node* node) {
    switch (cmark_node_get_type(node)) {
        case CMARK_NODE_TEXT:
        case CMARK_NODE_CODE:
        case CMARK_NODE_CODE_BLOCK:
            if (has_own_tags(cmark_node_get_literal(node)))
                cmark_node_set_literal(node, plain_mark_tags(cmark_node_get_literal(node)).c_str());
            break;
        case CMARK_NODE_LINK:
        case CMARK_NODE_IMAGE:
            if (has_own_tags(cmark_node_get_url(node)))
                cmark_node_set_url(node, plain_mark_tags(cmark_node_get_url(node)).c_str());
            if (has_own_tags(cmark_node_get_title(node)))
                cmark_node_set_title(node, plain_mark_tags(cmark_node_get_title(node)).c_str());
            break;
        default:
            break;
    }
}

void map_epub_event(cmark_node* image, const ExportNote& note, std::vector<EpubImage>& images) {
    const char* url = cmark_node_get_url(image);
    fs::path file = resolve_export_image(url ? url : "", note);
    if (file.empty()) return;
    const EpubImage* found = nullptr;
    for (const auto& img : images)
        if (same_path(img.source, file)) found = &img;
    std::string name;
    if (found) {
        name = found->name;
    } else {
        char num[16];
        std::snprintf(num, sizeof num, "%03zu", images.size() + 1);
        name = "img" + std::string(num) + "." + lower_extension(file);
        images.push_back(EpubImage{file, name});
    }
    cmark_node_set_url(image, ("../images/" + name).c_str());
}

void map_html_event(cmark_node* image, const ExportNote& note) {
    const char* url = cmark_node_get_url(image);
    fs::path file = resolve_export_image(url ? url : "", note);
    if (file.empty()) return;
    auto bytes = read_file(file);
    if (!bytes) return;
    std::string ext = path_to_utf8(file.extension());
    std::string media = image_media_type(ext.size() < 2 ? std::string() : ascii_lower(ext.substr(1)));
    std::string data = "data:" + media + ";base64," + base64_encode(*bytes);
    cmark_node_set_url(image, data.c_str());
}

std::string convert(std::string_view body, const std::function<void(cmark_node*)>& map_image) {
    ParsedDoc doc;
    parse(doc, highlight_pass(body, kOwnOpen, kOwnClose));
    if (!doc.root) return {};

    std::vector<cmark_node*> html_nodes, image_nodes;
    cmark_iter* iter = cmark_iter_new(doc.root);
    cmark_event_type ev;
    while ((ev = cmark_iter_next(iter)) != CMARK_EVENT_DONE) {
        if (ev != CMARK_EVENT_ENTER) continue;
        cmark_node* node = cmark_iter_get_node(iter);
        restore_plain_tags(node);
        cmark_node_type type = cmark_node_get_type(node);
        if (type == CMARK_NODE_HTML_BLOCK || type == CMARK_NODE_HTML_INLINE)
            html_nodes.push_back(node);
        else if (type == CMARK_NODE_IMAGE)
            image_nodes.push_back(node);
    }
    cmark_iter_free(iter);

    filter_raw_html(html_nodes);
    for (cmark_node* image : image_nodes) map_image(image);

    char* html = cmark_render_html(doc.root, kRenderOptions, cmark_parser_get_syntax_extensions(doc.parser));
    std::string out = html ? html : "";
    std::free(html);
    return out;
}

}  // namespace

std::string markdown_to_xhtml(std::string_view body, const ExportNote& note, std::vector<EpubImage>& images) {
    std::string html = convert(body, [&](cmark_node* image) { map_epub_event(image, note, images); });
    return xml_clean_text(xhtml_attribute_values(html));
}

std::string markdown_to_html(std::string_view body, const ExportNote& note) {
    return convert(body, [&](cmark_node* image) { map_html_event(image, note); });
}

}  // namespace qv
