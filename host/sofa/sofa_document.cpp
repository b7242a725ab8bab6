/*
 * Turns a SofaDocument into the bytes of a netCDF-4 file built wholly in memory. sofaFileBytes
 * first checks that each variable's value count equals the product of its dimension sizes. It then
 * defines the dimensions and global attributes, defines each variable as doubles with its
 * attributes, ends define mode, writes the values, and closes the in-memory file to take its
 * bytes. NetcdfFile holds the netCDF id throughout: its check turns any failing library status
 * into a FileError naming the file, and its destructor aborts the file when an exception leaves
 * before close.
 */
#include "host/sofa/sofa_document.h"

#include <netcdf.h>
#include <netcdf_mem.h>

#include <cstdlib>
#include <stdexcept>

#include "host/base/host_error.h"

namespace ksrhost {

namespace {

// Room the in-memory file starts with; the library grows it as needed.
constexpr std::size_t kInitialBytes = 1 << 20;

// A netCDF file in memory, dropped when a failure unwinds past it.
class NetcdfFile {
public:
    explicit NetcdfFile(const std::string& shownName) : shownName_(shownName) {
        check(nc_create_mem(shownName.c_str(), NC_NETCDF4, kInitialBytes, &id_), "create");
        open_ = true;
    }
    ~NetcdfFile() {
        // Only a file not yet closed is aborted; close clears open_ first, so a failed close is
        // not followed by an abort of the same id.
        if (open_) nc_abort(id_);
    }
    NetcdfFile(const NetcdfFile&) = delete;
    NetcdfFile& operator=(const NetcdfFile&) = delete;

    int id() const { return id_; }

    void check(int status, const std::string& step) const {
        if (status != NC_NOERR) {
            throw FileError("cannot write '" + shownName_ + "': netCDF could not " + step + " (" +
                            nc_strerror(status) + ")");
        }
    }

    // Closes the file and hands over its bytes.
    std::string close() {
        open_ = false;
        NC_memio memory{};
        const int status = nc_close_memio(id_, &memory);
        std::string bytes;
        // The bytes are copied out before the library's buffer is freed; on a failed close the
        // string stays empty and check then throws.
        if (status == NC_NOERR && memory.memory != nullptr) bytes.assign(static_cast<const char*>(memory.memory), memory.size);
        std::free(memory.memory);
        check(status, "finish the file");
        return bytes;
    }

private:
    std::string shownName_;
    int id_ = -1;
    bool open_ = false;
};

void putAttributes(const NetcdfFile& file, int variable, const SofaAttributes& attributes, const std::string& owner) {
    for (const auto& [name, text] : attributes) {
        file.check(nc_put_att_text(file.id(), variable, name.c_str(), text.size(), text.c_str()),
                   "write the attribute " + owner + name);
    }
}

}  // namespace

std::size_t SofaDocument::dimension(const std::string& name) const {
    for (const auto& [dimensionName, size] : dimensions) {
        if (dimensionName == name) return size;
    }
    throw std::logic_error("SOFA document without the dimension " + name);
}

std::string sofaFileBytes(const SofaDocument& document, const std::string& shownName) {
    // Every variable fits its dimensions before a byte is written.
    for (const SofaVariable& v : document.variables) {
        std::size_t count = 1;
        // A variable without dimensions gives a count of 1 and so needs exactly one value;
        // dimensions of sizes 3 and 4 need 12.
        for (const std::string& d : v.dimensions) count *= document.dimension(d);
        if (count != v.values.size()) throw std::logic_error("SOFA variable " + v.name + " does not fit its dimensions");
    }

    NetcdfFile file(shownName);
    std::vector<std::pair<std::string, int>> dimensionIds;
    for (const auto& [name, size] : document.dimensions) {
        int id = -1;
        file.check(nc_def_dim(file.id(), name.c_str(), size, &id), "define the dimension " + name);
        dimensionIds.emplace_back(name, id);
    }
    putAttributes(file, NC_GLOBAL, document.attributes, "");

    std::vector<int> variableIds;
    for (const SofaVariable& v : document.variables) {
        std::vector<int> ids;
        for (const std::string& d : v.dimensions) {
            // The check above already looked up every name through dimension(), which throws on an
            // unknown one, so each of the variable's dimensions finds its id here.
            for (const auto& [name, id] : dimensionIds) {
                if (name == d) ids.push_back(id);
            }
        }
        int id = -1;
        file.check(nc_def_var(file.id(), v.name.c_str(), NC_DOUBLE, static_cast<int>(ids.size()), ids.data(), &id),
                   "define the variable " + v.name);
        putAttributes(file, id, v.attributes, v.name + ":");
        variableIds.push_back(id);
    }
    // Values can only be written once define mode ends, so every dimension, variable and attribute
    // is defined before any value goes in.
    file.check(nc_enddef(file.id()), "end the definitions");
    for (std::size_t i = 0; i < document.variables.size(); ++i) {
        const SofaVariable& v = document.variables[i];
        file.check(nc_put_var_double(file.id(), variableIds[i], v.values.data()), "write the variable " + v.name);
    }
    return file.close();
}

std::string netcdfLibraryVersion() {
    const std::string text = nc_inq_libvers();
    // Keeps the text up to the first space; with no space, find gives npos and the whole text is
    // kept.
    return text.substr(0, text.find(' '));
}

}  // namespace ksrhost
