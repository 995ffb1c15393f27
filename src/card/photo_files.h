// Where an asset's photo lives on disk, under the program folder gs_path.
//
//   photofixed/<number>.JPG   the cache: the stored bytes of database mode,
//                             the photo server's copy in the internet edition
//   photo/<number>.jpg        the copy that a path-mode upload makes
//   pic/nopic.jpg             (working folder) no photo
//   photo/nopic.jpg           shown after a delete
//   photofixed/nopic.JPG      shown after a failed upload to the photo server
//
// The number names its files one-to-one (host::asset_file_name), never as
// one of the program's pictures ("nopic" has a name of its own), and the
// cache keeps one spelling of its ending, ".JPG": host::photo_cache_name,
// which is also the name the photo client gives a download. The database and
// the server's address keep the number as it is.
#pragma once

#include <string>

namespace card {

inline constexpr const char* kNoPicture = "pic/nopic.jpg";

std::string photo_cache_folder();                        // gs_path + "photofixed"
std::string photo_cache_file(const std::string& number);  // gs_path + "photofixed/<file name>.JPG"
std::string photo_copy_folder();                         // gs_path + "photo"
std::string photo_copy_file(const std::string& number);   // gs_path + "photo/<file name>.jpg"
std::string deleted_picture();                           // gs_path + "photo/nopic.jpg"
std::string upload_failed_picture();                     // gs_path + "photofixed/nopic.JPG"

}  // namespace card
