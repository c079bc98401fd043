module quorix768

go 1.19
