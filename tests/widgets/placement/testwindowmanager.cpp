// A small reparenting window manager of the tests' own (tools/with-desktop.sh noanswer,
// lateanswer and emptyanswer). It frames every window it maps with a title bar and a border and
// tells the frame in _NET_FRAME_EXTENTS once it frames the window, honours the window's gravity,
// moves windows on _NET_MOVERESIZE_WINDOW as a pager or a user's drag would, and lists the frame
// request among what it supports, but answers that request only after
// --answer-after=MILLISECONDS, or never. A request it will answer late marks the window
// _TEST_FRAME_REQUEST_ASKED, and the answer marks it _TEST_FRAME_REQUEST_ANSWERED, so that a test
// knows when the late answer has come.
//
// With --answer-empty it answers the request at once, with no frame, and tells the frame only
// 100 ms after it has framed the window, calling the window iconic meanwhile: so does mutter
// since its frames are drawn by a process of their own.
//
// With --tile it is a tiling window manager with a single tile that answers the frame request at
// once: every window that is no dialog is framed over the whole screen and kept there whatever it
// asks, and is marked maximized in both directions in _NET_WM_STATE, as i3 4.24 marks its tiles.
#include "widgets/x11replies.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <poll.h>
#include <string_view>
#include <vector>
#include <xcb/xcb.h>

namespace {
using x11::owned;

using Clock = std::chrono::steady_clock;

// The frame: a title bar and a thin border, sizes no real window manager uses, so that a test
// cannot pass by assuming one.
constexpr uint32_t borderWidth = 3;
constexpr uint32_t titleHeight = 21;
constexpr std::array<uint32_t, 4> extents = {borderWidth, borderWidth, titleHeight, borderWidth};
constexpr std::array<uint32_t, 4> noExtents = {0, 0, 0, 0};
// How long an --answer-empty frame takes to be told after the window is framed.
constexpr std::chrono::milliseconds frameToldAfter(100);

// ICCCM's WM_STATE values.
constexpr uint32_t normalState = 1;
constexpr uint32_t iconicState = 3;

enum class FrameRequestAnswer : std::uint8_t { Never, Late, Empty, AtOnce };

struct Client
{
    xcb_window_t frame = XCB_WINDOW_NONE;
    // The frame's top-left corner on the screen and the client's size.
    int16_t x = 0;
    int16_t y = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    bool staticGravity = false;
    // Kept in the screen's one tile.
    bool tiled = false;
};

class WindowManager
{
public:
    WindowManager(xcb_connection_t *connection, FrameRequestAnswer answer,
        std::chrono::milliseconds answerAfter, bool tiles)
        : m_c(connection)
        , m_screen(xcb_setup_roots_iterator(xcb_get_setup(connection)).data)
        , m_answer(answer)
        , m_answerAfter(answerAfter)
        , m_tiles(tiles)
    { }

    bool claimScreen();
    void run();

private:
    xcb_atom_t atom(const char *name) const { return x11::atomNamed(m_c, name); }

    void handle(const xcb_generic_event_t &event);
    void manage(xcb_window_t window);
    void forget(xcb_window_t window, bool backToRoot);
    void place(xcb_window_t window, Client &client, std::optional<int> x, std::optional<int> y,
        std::optional<int> width, std::optional<int> height, bool staticGravity);
    void tellClient(xcb_window_t window, const Client &client);
    void answerFrameRequest(xcb_window_t window);
    void tellFrame(xcb_window_t window);
    void dueNow(xcb_window_t window);
    void setWmState(xcb_window_t window, uint32_t state);
    void mark(xcb_window_t window, xcb_atom_t marker);
    void updateClientList();
    bool hasStaticGravity(xcb_window_t window);
    bool isDialog(xcb_window_t window);
    void tile(xcb_window_t window, Client &client);

    xcb_connection_t *m_c;
    xcb_screen_t *m_screen;
    FrameRequestAnswer m_answer;
    std::chrono::milliseconds m_answerAfter;
    bool m_tiles;
    std::map<xcb_window_t, Client> m_clients;
    // Late answers to the frame request, or with --answer-empty frames still to be told.
    std::vector<std::pair<Clock::time_point, xcb_window_t>> m_due;
    xcb_atom_t m_frameExtents = atom("_NET_FRAME_EXTENTS");
    xcb_atom_t m_requestFrameExtents = atom("_NET_REQUEST_FRAME_EXTENTS");
    xcb_atom_t m_moveResize = atom("_NET_MOVERESIZE_WINDOW");
    xcb_atom_t m_clientList = atom("_NET_CLIENT_LIST");
    xcb_atom_t m_wmState = atom("WM_STATE");
    xcb_atom_t m_asked = atom("_TEST_FRAME_REQUEST_ASKED");
    xcb_atom_t m_answered = atom("_TEST_FRAME_REQUEST_ANSWERED");
    xcb_atom_t m_state = atom("_NET_WM_STATE");
    std::array<xcb_atom_t, 2> m_maximized
        = {atom("_NET_WM_STATE_MAXIMIZED_VERT"), atom("_NET_WM_STATE_MAXIMIZED_HORZ")};
};

bool WindowManager::claimScreen()
{
    const uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT
        | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    if (auto error = owned(xcb_request_check(m_c,
            xcb_change_window_attributes_checked(m_c, m_screen->root, XCB_CW_EVENT_MASK, &events))))
        return false;
    std::vector<xcb_atom_t> supported = {atom("_NET_SUPPORTED"), atom("_NET_SUPPORTING_WM_CHECK"),
        m_frameExtents, m_requestFrameExtents, m_moveResize, m_clientList, atom("_NET_WM_NAME")};
    if (m_tiles)
        supported.insert(supported.end(), {m_state, m_maximized[0], m_maximized[1]});
    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_screen->root, supported[0], XCB_ATOM_ATOM, 32,
        uint32_t(supported.size()), supported.data());
    updateClientList();
    // The check window last: a desktop counts as managed from then on.
    const xcb_window_t check = xcb_generate_id(m_c);
    xcb_create_window(m_c, XCB_COPY_FROM_PARENT, check, m_screen->root, -1, -1, 1, 1, 0,
        XCB_WINDOW_CLASS_INPUT_OUTPUT, m_screen->root_visual, 0, nullptr);
    const std::string_view name = "testwindowmanager";
    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, check, atom("_NET_WM_NAME"),
        atom("UTF8_STRING"), 8, name.size(), name.data());
    for (const xcb_window_t holder : {check, m_screen->root})
        xcb_change_property(
            m_c, XCB_PROP_MODE_REPLACE, holder, supported[1], XCB_ATOM_WINDOW, 32, 1, &check);
    xcb_flush(m_c);
    return true;
}

void WindowManager::run()
{
    pollfd descriptor{xcb_get_file_descriptor(m_c), POLLIN, 0};
    while (!xcb_connection_has_error(m_c)) {
        while (auto event = owned(xcb_poll_for_event(m_c)))
            handle(*event);
        const Clock::time_point now = Clock::now();
        std::sort(m_due.begin(), m_due.end());
        while (!m_due.empty() && m_due.front().first <= now) {
            dueNow(m_due.front().second);
            m_due.erase(m_due.begin());
        }
        xcb_flush(m_c);
        int timeout = -1;
        if (!m_due.empty())
            timeout = int(std::chrono::duration_cast<std::chrono::milliseconds>(
                          m_due.front().first - now)
                              .count())
                + 1;
        ::poll(&descriptor, 1, timeout);
    }
}

void WindowManager::handle(const xcb_generic_event_t &event)
{
    switch (event.response_type & 0x7f) {
    case XCB_MAP_REQUEST:
        manage(reinterpret_cast<const xcb_map_request_event_t &>(event).window);
        break;
    case XCB_UNMAP_NOTIFY: {
        // The client withdrew its window (ICCCM's synthetic notice to the root counts too).
        const auto &unmap = reinterpret_cast<const xcb_unmap_notify_event_t &>(event);
        forget(unmap.window, true);
        break;
    }
    case XCB_DESTROY_NOTIFY:
        forget(reinterpret_cast<const xcb_destroy_notify_event_t &>(event).window, false);
        break;
    case XCB_CONFIGURE_REQUEST: {
        const auto &request = reinterpret_cast<const xcb_configure_request_event_t &>(event);
        const auto found = m_clients.find(request.window);
        if (found == m_clients.end()) {
            // Not framed (yet): granted as asked.
            std::vector<uint32_t> values;
            const uint16_t asked = request.value_mask
                & (XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH
                    | XCB_CONFIG_WINDOW_HEIGHT | XCB_CONFIG_WINDOW_BORDER_WIDTH);
            if (asked & XCB_CONFIG_WINDOW_X)
                values.push_back(uint32_t(int32_t(request.x)));
            if (asked & XCB_CONFIG_WINDOW_Y)
                values.push_back(uint32_t(int32_t(request.y)));
            if (asked & XCB_CONFIG_WINDOW_WIDTH)
                values.push_back(request.width);
            if (asked & XCB_CONFIG_WINDOW_HEIGHT)
                values.push_back(request.height);
            if (asked & XCB_CONFIG_WINDOW_BORDER_WIDTH)
                values.push_back(request.border_width);
            xcb_configure_window(m_c, request.window, asked, values.data());
            break;
        }
        if (found->second.tiled) {
            tile(request.window, found->second);
            break;
        }
        const auto given = [&](uint16_t flag, int value) {
            return (request.value_mask & flag) ? std::optional<int>(value) : std::nullopt;
        };
        place(request.window, found->second, given(XCB_CONFIG_WINDOW_X, request.x),
            given(XCB_CONFIG_WINDOW_Y, request.y), given(XCB_CONFIG_WINDOW_WIDTH, request.width),
            given(XCB_CONFIG_WINDOW_HEIGHT, request.height), hasStaticGravity(request.window));
        break;
    }
    case XCB_CLIENT_MESSAGE: {
        const auto &message = reinterpret_cast<const xcb_client_message_event_t &>(event);
        if (message.type == m_requestFrameExtents && m_answer == FrameRequestAnswer::Late) {
            m_due.emplace_back(Clock::now() + m_answerAfter, message.window);
            mark(message.window, m_asked);
        } else if (message.type == m_requestFrameExtents
            && m_answer == FrameRequestAnswer::AtOnce) {
            answerFrameRequest(message.window);
        } else if (message.type == m_requestFrameExtents && m_answer == FrameRequestAnswer::Empty) {
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, message.window, m_frameExtents,
                XCB_ATOM_CARDINAL, 32, 4, noExtents.data());
        } else if (message.type == m_moveResize) {
            const auto found = m_clients.find(message.window);
            if (found == m_clients.end() || found->second.tiled)
                break;
            const uint32_t flags = message.data.data32[0];
            const auto given = [&](int bit, uint32_t value) {
                return (flags & (1U << bit)) ? std::optional<int>(int32_t(value)) : std::nullopt;
            };
            const uint32_t gravity = flags & 0xff;
            place(message.window, found->second, given(8, message.data.data32[1]),
                given(9, message.data.data32[2]), given(10, message.data.data32[3]),
                given(11, message.data.data32[4]),
                gravity == 0 ? found->second.staticGravity : gravity == XCB_GRAVITY_STATIC);
        }
        break;
    }
    default:
        break;
    }
}

bool WindowManager::hasStaticGravity(xcb_window_t window)
{
    // WM_NORMAL_HINTS: flags first, the window gravity eighteenth, given when flag 1 << 9 is set.
    const auto hints = owned(xcb_get_property_reply(m_c,
        xcb_get_property(m_c, 0, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 0, 18),
        nullptr));
    if (!hints || hints->format != 32 || xcb_get_property_value_length(hints.get()) < 18 * 4)
        return false;
    const auto *value = static_cast<const uint32_t *>(xcb_get_property_value(hints.get()));
    return (value[0] & (1U << 9)) && value[17] == XCB_GRAVITY_STATIC;
}

bool WindowManager::isDialog(xcb_window_t window)
{
    const auto owner = owned(xcb_get_property_reply(m_c,
        xcb_get_property(m_c, 0, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1),
        nullptr));
    return owner && xcb_get_property_value_length(owner.get()) >= 4;
}

// The whole screen, frame included; the window is told, as for any request it made.
void WindowManager::tile(xcb_window_t window, Client &client)
{
    place(window, client, 0, 0, m_screen->width_in_pixels - 2 * int(borderWidth),
        m_screen->height_in_pixels - int(titleHeight + borderWidth), false);
}

void WindowManager::manage(xcb_window_t window)
{
    if (m_clients.count(window)) {
        xcb_map_window(m_c, window);
        return;
    }
    const auto geometry
        = owned(xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, window), nullptr));
    if (!geometry)
        return;
    Client client;
    client.staticGravity = hasStaticGravity(window);
    client.tiled = m_tiles && !isDialog(window);
    client.width = geometry->width;
    client.height = geometry->height;
    // North-west gravity puts the frame's corner where the window asked to be; static gravity
    // keeps the window itself where it is and draws the frame around it.
    client.x = int16_t(client.staticGravity ? geometry->x - int(borderWidth) : geometry->x);
    client.y = int16_t(client.staticGravity ? geometry->y - int(titleHeight) : geometry->y);

    client.frame = xcb_generate_id(m_c);
    const uint32_t frameValues[]
        = {0x808080, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
    xcb_create_window(m_c, XCB_COPY_FROM_PARENT, client.frame, m_screen->root, client.x, client.y,
        client.width + 2 * borderWidth, client.height + titleHeight + borderWidth, 0,
        XCB_WINDOW_CLASS_INPUT_OUTPUT, m_screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK,
        frameValues);
    xcb_change_save_set(m_c, XCB_SET_MODE_INSERT, window);
    const uint32_t noBorder = 0;
    xcb_configure_window(m_c, window, XCB_CONFIG_WINDOW_BORDER_WIDTH, &noBorder);
    xcb_reparent_window(m_c, window, client.frame, borderWidth, titleHeight);
    if (client.tiled) {
        tile(window, client);
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, window, m_state, XCB_ATOM_ATOM, 32,
            uint32_t(m_maximized.size()), m_maximized.data());
    }
    if (m_answer == FrameRequestAnswer::Empty) {
        setWmState(window, iconicState);
        m_due.emplace_back(Clock::now() + frameToldAfter, window);
    } else {
        tellFrame(window);
    }
    xcb_map_window(m_c, window);
    xcb_map_window(m_c, client.frame);
    xcb_set_input_focus(m_c, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    m_clients[window] = client;
    tellClient(window, client);
    updateClientList();
}

void WindowManager::forget(xcb_window_t window, bool backToRoot)
{
    const auto found = m_clients.find(window);
    if (found == m_clients.end())
        return;
    const Client client = found->second;
    m_clients.erase(found);
    if (backToRoot) {
        // Back where a new map of the same window would put its frame again.
        xcb_reparent_window(m_c, window, m_screen->root,
            int16_t(client.staticGravity ? client.x + int(borderWidth) : client.x),
            int16_t(client.staticGravity ? client.y + int(titleHeight) : client.y));
        xcb_change_save_set(m_c, XCB_SET_MODE_DELETE, window);
        xcb_delete_property(m_c, window, m_wmState);
    }
    xcb_destroy_window(m_c, client.frame);
    updateClientList();
}

void WindowManager::place(xcb_window_t window, Client &client, std::optional<int> x,
    std::optional<int> y, std::optional<int> width, std::optional<int> height, bool staticGravity)
{
    if (x)
        client.x = int16_t(staticGravity ? *x - int(borderWidth) : *x);
    if (y)
        client.y = int16_t(staticGravity ? *y - int(titleHeight) : *y);
    if (width)
        client.width = uint16_t(std::max(1, *width));
    if (height)
        client.height = uint16_t(std::max(1, *height));
    const uint32_t inner[] = {client.width, client.height};
    xcb_configure_window(m_c, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, inner);
    const uint32_t outer[] = {uint32_t(int32_t(client.x)), uint32_t(int32_t(client.y)),
        client.width + 2 * borderWidth, client.height + titleHeight + borderWidth};
    xcb_configure_window(m_c, client.frame,
        XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH
            | XCB_CONFIG_WINDOW_HEIGHT,
        outer);
    tellClient(window, client);
}

// ICCCM: a framed window learns where it is on the screen from a synthetic ConfigureNotify.
void WindowManager::tellClient(xcb_window_t window, const Client &client)
{
    xcb_configure_notify_event_t notify{};
    notify.response_type = XCB_CONFIGURE_NOTIFY;
    notify.event = window;
    notify.window = window;
    notify.x = int16_t(client.x + int(borderWidth));
    notify.y = int16_t(client.y + int(titleHeight));
    notify.width = client.width;
    notify.height = client.height;
    xcb_send_event(
        m_c, 0, window, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char *>(&notify));
}

void WindowManager::tellFrame(xcb_window_t window)
{
    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, window, m_frameExtents, XCB_ATOM_CARDINAL, 32,
        4, extents.data());
    setWmState(window, normalState);
}

// What was put off for `window` is done; a frame is not told to a window withdrawn meanwhile.
void WindowManager::dueNow(xcb_window_t window)
{
    if (m_answer == FrameRequestAnswer::Late)
        answerFrameRequest(window);
    else if (m_clients.count(window))
        tellFrame(window);
}

void WindowManager::setWmState(xcb_window_t window, uint32_t state)
{
    const std::array<uint32_t, 2> value = {state, XCB_WINDOW_NONE};
    xcb_change_property(
        m_c, XCB_PROP_MODE_REPLACE, window, m_wmState, m_wmState, 32, 2, value.data());
}

void WindowManager::answerFrameRequest(xcb_window_t window)
{
    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, window, m_frameExtents, XCB_ATOM_CARDINAL, 32,
        4, extents.data());
    mark(window, m_answered);
}

void WindowManager::mark(xcb_window_t window, xcb_atom_t marker)
{
    const uint32_t set = 1;
    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, window, marker, XCB_ATOM_CARDINAL, 32, 1, &set);
}

void WindowManager::updateClientList()
{
    std::vector<xcb_window_t> windows;
    windows.reserve(m_clients.size());
    for (const auto &entry : m_clients)
        windows.push_back(entry.first);
    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_screen->root, m_clientList, XCB_ATOM_WINDOW,
        32, uint32_t(windows.size()), windows.data());
}

} // namespace

int main(int argc, char *argv[])
{
    FrameRequestAnswer answer = FrameRequestAnswer::Never;
    std::chrono::milliseconds answerAfter(0);
    bool tiles = false;
    constexpr std::string_view option = "--answer-after=";
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--answer-empty") {
            answer = FrameRequestAnswer::Empty;
        } else if (argument == "--tile") {
            // As i3 does, the frame request is answered at once.
            tiles = true;
            answer = FrameRequestAnswer::AtOnce;
        } else if (argument.substr(0, option.size()) == option) {
            answer = FrameRequestAnswer::Late;
            answerAfter = std::chrono::milliseconds(std::atoi(argv[i] + option.size()));
        } else {
            return 2;
        }
    }
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection))
        return 1;
    WindowManager manager(connection, answer, answerAfter, tiles);
    if (!manager.claimScreen())
        return 1;
    manager.run();
    xcb_disconnect(connection);
    return 0;
}
