/* Plays the playlist file, in order or at random: drov -S rexx [-F playlist.txt] [-r]
 *
 * "drov /rotate" ends this script and starts it again, and then there is no INIT.
 * So the file is read here, before the first command, and the place in it is handed on in an environment
 * variable, which lasts as long as this drov does.
 */
file = DrovGetPlaylistFile()
count = 0
do while lines(file) > 0
    path = strip(linein(file), 'T', '0D'x)
    /* DrovSetNext would raise an error, which ends the script and with it the station. */
    if length(path) > 259 then call DrovLog 'Path too long, left out:' path
    else if path \== '' then do
        count = count + 1
        track.count = path
    end
end
call stream file, 'C', 'CLOSE'
call DrovLog count 'tracks in' file

current = value('DROV_PLACE', , 'ENVIRONMENT')
if \datatype(current, 'W') then current = 0

do forever
    /* This call also tells drov that the command before is done, which may take 5 seconds at most. */
    command = DrovCommand()
    if count = 0 then exit

    if command == 'INIT' then current = 0

    if command == 'GET NEXT' then do
        if DrovGetRandomize() then current = random(0, min(count - 1, 99999)) + 1
        else current = current // count + 1

        /* A third argument would be sent as the song text, in place of the file's tags. */
        call DrovSetNext current, track.current
    end

    if command == 'SHUTDOWN' then do
        call value 'DROV_PLACE', current, 'ENVIRONMENT'
        exit
    end
end
