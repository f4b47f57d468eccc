/* Plays the playlist file, in order or at random: drov -S rexx [-F playlist.txt] [-r]
 *
 * "drov /rotate" ends this script and starts it again, and then there is no INIT.
 * So the file is read here, before the first command.
 */
file = DrovGetPlaylistFile()
count = 0
do while lines(file) > 0
    path = strip(linein(file), 'T', '0D'x)
    if path \== '' then do
        count = count + 1
        track.count = path
    end
end
call stream file, 'C', 'CLOSE'
call DrovLog count 'tracks in' file

current = 0
do forever
    /* This call also tells drov that the command before is done, which may take 5 seconds at most. */
    command = DrovCommand()
    if command == 'SHUTDOWN' | count = 0 then exit

    if command == 'GET NEXT' then do
        if DrovGetRandomize() then current = random(0, min(count - 1, 99999)) + 1
        else current = current // count + 1

        /* A third argument would be sent as the song text, in place of the file's tags. */
        call DrovSetNext current, track.current
    end
end
