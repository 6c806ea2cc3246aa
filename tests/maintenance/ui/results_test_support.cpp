/*
 * Reads and selects rows of the results table for the tests, and builds a tiny ZIP archive byte by
 * byte. The table helpers go through the view's own model, so a row number means a row as filtered
 * and sorted on screen. The archive is one string that grows in file order. Its last record refers
 * back to positions measured on the way, so the writes must keep their order.
 */
#include "results_test_support.h"

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QTableView>

namespace tarvenix::test {

QStringList results_column(const ResultsProbe& page, int column) {
    const QAbstractItemModel* model = page.widgets().results->model();
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row) {
        texts << model->index(row, column).data().toString();
    }
    return texts;
}

void select_result_row(const ResultsProbe& page, int row) {
    QTableView* table = page.widgets().results;
    table->setCurrentIndex(table->model()->index(row, 0));
}

namespace {

void put16(std::string& out, unsigned value) {
    // Low byte first, as ZIP stores its numbers: 0x4b50 becomes 50 4B, the letters "PK".
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void put32(std::string& out, unsigned long value) {
    put16(out, static_cast<unsigned>(value & 0xFFFF));
    put16(out, static_cast<unsigned>((value >> 16) & 0xFFFF));
}

}  // namespace

std::string valid_zip_bytes() {
    // An empty entry has CRC 0 and size 0, so no checksum needs computing.
    const std::string name = "a.txt";
    std::string zip;
    put32(zip, 0x04034b50);  // local header
    put16(zip, 10);          // version needed
    put16(zip, 0);           // flags
    put16(zip, 0);           // stored
    put16(zip, 0);           // time
    put16(zip, 0x21);        // date
    put32(zip, 0);           // crc
    put32(zip, 0);           // compressed size
    put32(zip, 0);           // size
    put16(zip, static_cast<unsigned>(name.size()));
    put16(zip, 0);
    zip += name;
    // The local header takes 30 bytes and the name 5, so the directory starts at 35.
    const auto central_offset = static_cast<unsigned long>(zip.size());
    put32(zip, 0x02014b50);  // central directory header
    put16(zip, 20);
    put16(zip, 10);
    put16(zip, 0);
    put16(zip, 0);
    put16(zip, 0);
    put16(zip, 0x21);
    put32(zip, 0);
    put32(zip, 0);
    put32(zip, 0);
    put16(zip, static_cast<unsigned>(name.size()));
    put16(zip, 0);  // extra
    put16(zip, 0);  // comment
    put16(zip, 0);  // disk
    put16(zip, 0);  // internal attributes
    put32(zip, 0);  // external attributes
    // Zero, as the archive's single entry begins at its first byte.
    put32(zip, 0);  // local header offset
    zip += name;
    // 46 bytes of header and 5 of name give 51.
    const auto central_size = static_cast<unsigned long>(zip.size()) - central_offset;
    put32(zip, 0x06054b50);  // end of central directory
    put16(zip, 0);
    put16(zip, 0);
    // Entries on this disk, then entries in total.
    put16(zip, 1);
    put16(zip, 1);
    put32(zip, central_size);
    put32(zip, central_offset);
    put16(zip, 0);
    return zip;
}

}  // namespace tarvenix::test
