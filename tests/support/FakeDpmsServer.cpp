/*
 * A minimal X11 server on an abstract Unix socket, run as a poll loop on its own thread. The
 * constructor picks a free display number and starts run(), which watches the listener, a wake
 * pipe and every client, and hands readable clients to serve(). serve() buffers bytes, answers the
 * connection setup once, then handles whole requests: QueryExtension for "DPMS", DPMSInfo, and an
 * error for anything else. The test thread reaches the loop only through atomics and a byte on the
 * wake pipe; the destructor sets m_stop, wakes the loop and joins it.
 */
#include "FakeDpmsServer.h"

#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The major opcode this server announces for DPMS, which the client then sends back in its DPMS
// requests.
constexpr std::uint8_t dpmsOpcode = 140;
constexpr std::uint8_t queryExtension = 98;
constexpr std::uint8_t dpmsInfo = 7;

// Little-endian, the only byte order accepted: put16 with 0x1234 writes 0x34 then 0x12.
void put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t value)
{
    out[at] = static_cast<std::uint8_t>(value);
    out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint16_t get16(const std::vector<std::uint8_t>& in, std::size_t at)
{
    return static_cast<std::uint16_t>(in[at] | (in[at + 1] << 8));
}

bool sendAll(int fd, const std::vector<std::uint8_t>& data)
{
    std::size_t sent = 0;
    while (sent < data.size()) {
        // MSG_NOSIGNAL makes a client that hung up an error return instead of a SIGPIPE that would
        // end the test process.
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

std::size_t padded(std::size_t n)
{
    // Rounds up to a multiple of 4, as X pads strings: 5 gives 8, 8 stays 8.
    return (n + 3) & ~std::size_t(3);
}

} // namespace

FakeDpmsServer::FakeDpmsServer()
{
    // Without the wake pipe no socket is opened, so listening() stays false.
    if (::pipe2(m_wake, O_CLOEXEC) != 0)
        return;
    // Display numbers far above what real servers take, tried until one is free.
    for (int number = 6000 + ::getpid() % 2000, tries = 0; tries < 200; ++number, ++tries) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
        std::memcpy(address.sun_path + 1, name.data(), name.size()); // abstract: leading zero byte
        // Length counts the leading zero byte and the name with no terminator, since abstract
        // names are length-delimited.
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        // A taken number fails to bind, and the loop moves to the next one.
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(fd, 8) == 0) {
            m_listener = fd;
            m_display = ":" + std::to_string(number);
            break;
        }
        ::close(fd);
    }
    if (m_listener >= 0)
        m_thread = std::thread([this] { run(); });
}

FakeDpmsServer::~FakeDpmsServer()
{
    m_stop = true;
    // The byte makes a poll blocked for up to a second return at once.
    if (m_wake[1] >= 0)
        (void)::write(m_wake[1], "x", 1);
    if (m_thread.joinable())
        m_thread.join();
    // Client sockets are closed by run() itself before the thread ends.
    for (const int fd : {m_listener, m_wake[0], m_wake[1]})
        if (fd >= 0)
            ::close(fd);
}

void FakeDpmsServer::set(Level level, bool enabled)
{
    // Separate atomic stores, so a DPMSInfo answered between them can pair the new level with the
    // old flag.
    m_level = level;
    m_enabled = enabled;
}

void FakeDpmsServer::dropClients()
{
    m_drop = true;
    (void)::write(m_wake[1], "x", 1);
}

void FakeDpmsServer::run()
{
    std::vector<Client> clients;
    while (!m_stop) {
        // Slot 0 is the listener, slot 1 the wake pipe, then clients in order; the loop below
        // relies on client i being at i + 2.
        std::vector<pollfd> watched{{m_listener, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        for (const Client& c : clients)
            watched.push_back({c.fd, POLLIN, 0});
        // A failed poll, such as one cut short by a signal, just runs the loop again; the
        // one-second timeout bounds how long m_stop can go unseen.
        if (::poll(watched.data(), watched.size(), 1000) < 0)
            continue;
        if (watched[1].revents & POLLIN) {
            // Drained so the pipe does not stay readable and keep poll from blocking.
            char buffer[16];
            (void)::read(m_wake[0], buffer, sizeof buffer);
        }
        if (m_drop.exchange(false)) {
            for (const Client& c : clients)
                ::close(c.fd);
            clients.clear();
            // Skips serving, because the poll results for the closed sockets no longer match the
            // list.
            continue;
        }
        // Walks backwards so erasing a client does not shift the indices of clients not yet
        // visited.
        for (std::size_t i = clients.size(); i-- > 0;) {
            // Hang-ups and errors are served too, so recv returns 0 or -1 and the client is
            // removed.
            if (!(watched[i + 2].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            if (!serve(clients[i])) {
                ::close(clients[i].fd);
                clients.erase(clients.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
        if (watched[0].revents & POLLIN) {
            // A new client joins the watched set on the next turn of the loop.
            const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                Client client;
                client.fd = fd;
                clients.push_back(std::move(client));
                ++m_connections;
            }
        }
    }
    for (const Client& c : clients)
        ::close(c.fd);
}

bool FakeDpmsServer::serve(Client& client)
{
    std::uint8_t buffer[4096];
    const ssize_t n = ::recv(client.fd, buffer, sizeof buffer, 0);
    if (n <= 0)
        return false;
    // Kept across reads, since a request can arrive split over several reads or several can arrive
    // in one.
    client.input.insert(client.input.end(), buffer, buffer + n);
    for (;;) {
        std::vector<std::uint8_t>& in = client.input;
        if (!client.setUp) {
            // Byte order, protocol version, then the authorization's name and data.
            if (in.size() < 12)
                return true;
            if (in[0] != 'l')
                return false; // only little-endian clients
            // Authorization name length at byte 6 and data length at byte 8, each padded: lengths
            // 18 and 16 give 12 + 20 + 16 = 48 bytes.
            const std::size_t size = 12 + padded(get16(in, 6)) + padded(get16(in, 8));
            if (in.size() < size)
                return true;
            in.erase(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(size));
            // Success, protocol 11.0, no vendor, no formats, no screens.
            std::vector<std::uint8_t> reply(8 + 32, 0);
            reply[0] = 1;
            put16(reply, 2, 11);
            put16(reply, 6, 8); // 32 more bytes
            put32(reply, 12, 0x00200000); // resource id base
            put32(reply, 16, 0x001fffff); // resource id mask
            put16(reply, 26, 0xffff);     // maximum request length
            reply[30] = 0;                // image byte order: LSB first
            reply[32] = 32;               // bitmap scanline unit
            reply[33] = 32;               // bitmap scanline pad
            reply[34] = 8;                // keycodes 8 to 255
            reply[35] = 255;
            if (!sendAll(client.fd, reply))
                return false;
            client.setUp = true;
            // Bytes that followed the setup in the same read are handled as requests at once.
            continue;
        }
        if (in.size() < 4)
            return true;
        // The length field counts 4-byte units: 3 means a 12-byte request.
        const std::size_t size = std::size_t(get16(in, 2)) * 4;
        if (size == 0)
            return false; // big requests are not spoken here
        if (in.size() < size)
            return true;
        const std::vector<std::uint8_t> request(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(size));
        in.erase(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(size));
        // Every request takes a sequence number, errors included, so the client can match each
        // reply to its request; the 16-bit counter wraps after 65535.
        const std::uint16_t sequence = ++client.sequence;
        std::vector<std::uint8_t> reply(32, 0);
        reply[0] = 1;
        put16(reply, 2, sequence);
        if (request[0] == queryExtension) {
            // QueryExtension carries the name length at byte 4 and the name from byte 8.
            const std::string name(request.begin() + 8, request.begin() + 8 + get16(request, 4));
            if (name == "DPMS") {
                reply[8] = 1; // present
                // Any other name leaves the present byte zero, which reports the extension as
                // missing.
                reply[9] = dpmsOpcode;
            }
        } else if (request[0] == dpmsOpcode && request[1] == dpmsInfo) {
            // DPMSInfo replies with the power level at bytes 8 and 9 and the enabled flag at byte
            // 10.
            put16(reply, 8, m_level);
            reply[10] = m_enabled ? 1 : 0;
            ++m_infoRequests;
        } else {
            // BadRequest for anything else.
            reply[0] = 0;
            reply[1] = 1;
            // Error code 1 with the failing major opcode at byte 10; the sequence at byte 2 still
            // ties it to the request.
            reply[10] = request[0];
        }
        // The loop then goes on with the remaining buffered bytes until too few are left for a
        // whole request.
        if (!sendAll(client.fd, reply))
            return false;
    }
}
